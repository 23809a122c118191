#pragma once

#include <QElapsedTimer>
#include <functional>

#include "app/window_thread_caller.h"
#include "workflow/controls.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace idr {

class LogView;
class PictureListModel;
class PicturePreview;

// The window's widgets that the workflows reach.
struct ControlWidgets {
  QPlainTextEdit* resultEdit = nullptr;
  LogView* log = nullptr;
  QLineEdit* apiKeyEdit = nullptr;
  QLineEdit* secretKeyEdit = nullptr;
  QLineEdit* separatorEdit = nullptr;
  QLineEdit* idKeywordEdit = nullptr;
  QLineEdit* portraitKeywordEdit = nullptr;
  QLabel* statusLabel = nullptr;
  QComboBox* suffixCombo = nullptr;
  QRadioButton* idFirstRadio = nullptr;
  QRadioButton* nameFirstRadio = nullptr;
  PictureListModel* pictureList = nullptr;
  PicturePreview* previewPicture = nullptr;
  // Called on the window's thread.
  std::function<void(const BatchProgress&)> showProgress;
  std::function<void(const PersonReport&)> showPersonReport;
};

// The controls interface carried out on the window's widgets. Every call runs on the window's
// thread; a worker's call waits until it has run there.
class QtControls final : public Controls {
 public:
  // `context` lives on the window's thread and outlives this object.
  QtControls(const ControlWidgets& widgets, QObject* context);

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
  void showProgress(const BatchProgress& progress) override;
  void showPersonReport(const PersonReport& report) override;
  // On the window's thread: handles its events if it has not for a while. Elsewhere: nothing.
  void processPendingEvents() override;

  // From here on workers get default values at once and nothing touches the widgets; called by
  // the window before it waits for its workers and goes away.
  void shutDown() { caller_.shutDown(); }

 private:
  QLineEdit* lineEdit(EditBox box) const;
  QPlainTextEdit* textEdit(EditBox box) const;

  ControlWidgets widgets_;
  WindowThreadCaller caller_;
  QElapsedTimer sinceEventsProcessed_;
};

}  // namespace idr
