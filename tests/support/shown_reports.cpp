/*
 * Keeps in memory what a window would show as a run reports to it. The observer callbacks write
 * the preview, status, result, clipboard and log, and the getters and setters let tests read or
 * preset them. Each method holds lock_ for its whole body, so callbacks on a worker thread and
 * reads from the test thread see whole values.
 */
#include "shown_reports.h"

#include "workflow/captions.h"

namespace idr::test {

void ShownReports::pictureOpened(const Bytes& picture) {
  std::lock_guard guard(lock_);
  preview_ = picture;
}

void ShownReports::readingStarted() {
  std::lock_guard guard(lock_);
  statusVisible_ = true;
  statusCaption_ = captions::statusRecognising();
}

void ShownReports::resultReady(const ResultPieces& pieces) {
  std::lock_guard guard(lock_);
  // With no order selected the old result stays and the field lines follow it.
  if (pieces.numberAndName) result_ = (*pieces.numberAndName)[0] + (*pieces.numberAndName)[1];
  for (const Text& line : pieces.lines) result_ += line;
}

// On success the status hides and resultText is copied only when asked. On failure the status
// stays visible with the prefix and the reason.
void ShownReports::recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) {
  std::lock_guard guard(lock_);
  if (outcome.recognised()) {
    if (copy == ResultCopy::toClipboard) {
      clipboard_ = outcome.resultText;
      clipboardSet_ = true;
    }
    statusVisible_ = false;
  } else {
    statusCaption_ = captions::statusFailedPrefix() + outcome.failure;
  }
}

void ShownReports::logLine(const Text& line) {
  std::lock_guard guard(lock_);
  log_ += line + "\r\n";
}

Bytes ShownReports::preview() {
  std::lock_guard guard(lock_);
  return preview_;
}

Text ShownReports::statusCaption() {
  std::lock_guard guard(lock_);
  return statusCaption_;
}

bool ShownReports::statusVisible() {
  std::lock_guard guard(lock_);
  return statusVisible_;
}

Text ShownReports::result() {
  std::lock_guard guard(lock_);
  return result_;
}

void ShownReports::setResult(const Text& text) {
  std::lock_guard guard(lock_);
  result_ = text;
}

Text ShownReports::clipboard() {
  std::lock_guard guard(lock_);
  return clipboard_;
}

bool ShownReports::clipboardWasSet() {
  std::lock_guard guard(lock_);
  return clipboardSet_;
}

// clipboardSet_ is left unchanged, so clipboardWasSet() reports only copies made by
// recognitionEnded().
void ShownReports::setClipboard(const Text& text) {
  std::lock_guard guard(lock_);
  clipboard_ = text;
}

Text ShownReports::log() {
  std::lock_guard guard(lock_);
  return log_;
}

}  // namespace idr::test
