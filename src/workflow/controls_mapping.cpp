/*
 * Connects the workflows to the main window. ControlsObserver passes each run and recognition
 * event on to the matching Controls call. runOptionsFromControls reads the window's settings over
 * a base RunOptions, and listPictureFolder fills the picture list from a folder. Nothing here
 * keeps state beyond the referenced Controls.
 */
#include "workflow/controls_mapping.h"

#include "workflow/captions.h"
#include "workflow/picture_listing.h"

namespace idr {

void ControlsObserver::pictureOpened(const Bytes& picture) {
  controls_.setPreviewPicture(picture);
}

void ControlsObserver::readingStarted() {
  controls_.setLabelVisible(Label::status, true);
  controls_.setLabelCaption(Label::status, captions::statusRecognising());
}

// When an order gives a number-and-name pair, the box is cleared and both halves are appended. The
// field lines follow, and the box's whole text is returned, which includes any old result kept
// when no order was chosen.
Text ControlsObserver::resultReady(const ResultPieces& pieces) {
  // With no order selected the old result stays and the field lines follow it.
  if (pieces.numberAndName) {
    controls_.setEditText(EditBox::result, {});
    controls_.appendEditText(EditBox::result, (*pieces.numberAndName)[0]);
    controls_.appendEditText(EditBox::result, (*pieces.numberAndName)[1]);
  }
  for (const Text& line : pieces.lines) controls_.appendEditText(EditBox::result, line);
  return controls_.editText(EditBox::result);
}

// The status label is hidden only after success, and the clipboard is set only when the caller
// asked for it.
void ControlsObserver::recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) {
  if (outcome.recognised()) {
    if (copy == ResultCopy::toClipboard) controls_.setClipboardText(outcome.resultText);
    controls_.setLabelVisible(Label::status, false);
  } else {
    // The reason stays in view instead of a hidden label.
    controls_.setLabelCaption(Label::status, captions::statusFailedPrefix() + outcome.failure);
  }
}

void ControlsObserver::logLine(const Text& line) {
  // Each log line is appended with CRLF, so lines never run together.
  controls_.appendEditText(EditBox::log, line + "\r\n");
}

void ControlsObserver::progress(const BatchProgress& progress) {
  controls_.showProgress(progress);
}

void ControlsObserver::personReported(const PersonReport& report) {
  controls_.showPersonReport(report);
}

RunOptions runOptionsFromControls(Controls& controls, const RunOptions& base) {
  RunOptions options = base;
  options.suffix = defaults::pictureSuffix(controls.suffixIndex());
  options.idKeyword = controls.editText(EditBox::idKeyword);
  options.portraitKeyword = controls.editText(EditBox::portraitKeyword);
  options.separator = controls.editText(EditBox::separator);
  // If both radios report selected, idFirst wins; with neither, the order is unselected, which
  // showCardRead later reports as a failure.
  options.order = controls.isRadioSelected(Radio::idFirst)     ? NameOrder::numberFirst
                  : controls.isRadioSelected(Radio::nameFirst) ? NameOrder::nameFirst
                                                               : NameOrder::unselected;
  // The keys always come from the two edit boxes and replace base's keys, even when the boxes are
  // empty.
  options.keys = {controls.editText(EditBox::apiKey), controls.editText(EditBox::secretKey)};
  return options;
}

void listPictureFolder(Controls& controls, const Text& folder, const StopFlag* stop) {
  // An empty folder name lists nothing and leaves the picture list as it is.
  if (folder.empty()) return;
  // Each found path is inserted at row 0, so the last path listed ends on the top row. The second
  // callback lets the window handle pending events during a long listing.
  const ListingSink sink{[&controls](const Text& path) { controls.insertPicture(0, path); },
                         [&controls] { controls.processPendingEvents(); }};
  listPictures(folder, defaults::pictureSuffix(controls.suffixIndex()), sink, stop);
}

}  // namespace idr
