/*
 * Sits between a run and another observer: each call is forwarded unchanged to next_, and
 * personReported also appends a roster row first, so rows follow report order.
 */
#include "workflow/roster_recorder.h"

namespace idr {

RosterRecorder::RosterRecorder(RunObserver& next, const Text& runFolder) : next_(next) {
  roster_.runFolder = runFolder;
}

void RosterRecorder::pictureOpened(const Bytes& picture) {
  next_.pictureOpened(picture);
}

void RosterRecorder::readingStarted() {
  next_.readingStarted();
}

void RosterRecorder::resultReady(const ResultPieces& pieces) {
  next_.resultReady(pieces);
}

void RosterRecorder::recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) {
  next_.recognitionEnded(outcome, copy);
}

void RosterRecorder::logLine(const Text& line) {
  next_.logLine(line);
}

void RosterRecorder::progress(const BatchProgress& progress) {
  next_.progress(progress);
}

void RosterRecorder::personReported(const PersonReport& report) {
  // Appended before forwarding, so the row is already in the roster while next_ handles the
  // report.
  roster_.persons.push_back(rosterPersonOf(report));
  next_.personReported(report);
}

}  // namespace idr
