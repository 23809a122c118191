#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "workflow/controls.h"

namespace idr {

// The window's controls held in memory, starting in the window's initial state, for the tests of
// the window's behaviour that need no window. Safe to use from several threads.
class HeadlessControls : public Controls {
 public:
  HeadlessControls();

  Text editText(EditBox box) override;
  void setEditText(EditBox box, const Text& text) override;
  void appendEditText(EditBox box, const Text& text) override;

  void setLabelCaption(Label label, const Text& caption) override;
  void setLabelVisible(Label label, bool visible) override;

  int suffixIndex() override;
  bool isRadioSelected(Radio radio) override;

  int pictureCount() override;
  void insertPicture(int position, const Text& path) override;
  Text pictureAt(int index) override;

  void setPreviewPicture(const Bytes& picture) override;
  Bytes previewPicture() override;

  void setClipboardText(const Text& text) override;

  // What the user would do in the window.
  void selectSuffix(int index);   // -1 selects nothing
  void selectRadio(Radio radio);  // clears the other one, like the window's radio group
  void clearRadios();             // neither selected

  // What the window would show.
  Text labelCaption(Label label);
  bool isLabelVisible(Label label);
  Text clipboardText();
  bool clipboardWasSet();

  // Called after each append, outside the lock, with the appended text (the command line prints
  // the log as it is written).
  void setAppendObserver(std::function<void(EditBox, const Text&)> observer);

 private:
  std::mutex lock_;
  std::map<EditBox, Text> edits_;
  Text statusCaption_;
  bool statusVisible_ = true;
  int suffixIndex_ = 0;
  bool idFirst_ = true;
  bool nameFirst_ = false;
  std::deque<Text> pictures_;  // front is the top row: listings insert there
  Bytes preview_;
  Text clipboard_;
  bool clipboardSet_ = false;
  std::function<void(EditBox, const Text&)> appendObserver_;
};

}  // namespace idr
