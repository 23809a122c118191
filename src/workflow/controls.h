#pragma once

#include "text/bytes.h"
#include "text/text.h"
#include "workflow/run_observer.h"

namespace idr {

// The controls of the main window. Only the window's mapping (controls_mapping.h, workflows.h)
// speaks in controls; runs and recognitions take RunOptions and report to a RunObserver.
enum class EditBox { result, log, apiKey, secretKey, separator, idKeyword, portraitKeyword };
enum class Label { status };
enum class Radio { idFirst, nameFirst };

// What the workflows may do with the window's controls. The window carries each call out on
// its own thread and returns when it is done, so a worker may call these from any thread.
// The tests' in-memory implementation is tests/support/headless_controls.h.
class Controls {
 public:
  virtual ~Controls() = default;

  virtual Text editText(EditBox box) = 0;
  virtual void setEditText(EditBox box, const Text& text) = 0;
  // Appends at the end, puts the caret there and scrolls it into view.
  virtual void appendEditText(EditBox box, const Text& text) = 0;

  virtual void setLabelCaption(Label label, const Text& caption) = 0;
  virtual void setLabelVisible(Label label, bool visible) = 0;

  // 0-based index of the selected suffix in defaults::kPictureSuffixes, -1 when none.
  virtual int suffixIndex() = 0;
  virtual bool isRadioSelected(Radio radio) = 0;

  virtual int pictureCount() = 0;
  // 0 is the top row.
  virtual void insertPicture(int position, const Text& path) = 0;
  // Column 0 of a row; empty outside the list.
  virtual Text pictureAt(int index) = 0;

  // Empty Bytes clear the picture.
  virtual void setPreviewPicture(const Bytes& picture) = 0;
  virtual Bytes previewPicture() = 0;

  // Places a text on the system clipboard (the window owns the clipboard).
  virtual void setClipboardText(const Text& text) = 0;

  // A batch run's progress and each person's outcome; a window that shows neither may leave
  // these out.
  virtual void showProgress(const BatchProgress& /*progress*/) {}
  virtual void showPersonReport(const PersonReport& /*report*/) {}

  // Lets the window handle pending events during a long operation on its own thread.
  virtual void processPendingEvents() {}
};

}  // namespace idr
