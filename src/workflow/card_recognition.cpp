/*
 * Reads one identity-card picture and turns the reading into what the user sees. readCardPicture
 * checks the stop flag, that the path is a plain file and that the picture is valid, in that
 * order. Only then does it call the engine and check the reading. showCardRead builds the result
 * pieces, gives them to the observer, works out a failure reason and reports the end.
 * recognizeDroppedFile chains both steps for a single dropped file.
 */
#include "workflow/card_recognition.h"

#include "picture/picture_file.h"
#include "platform/files.h"
#include "recognition/card_checks.h"
#include "workflow/captions.h"

namespace idr {

namespace {

// With an empty detail the reason is returned alone; otherwise the result is reason, full-width
// colon, detail.
Text withDetail(const Text& reason, const Text& detail) {
  return detail.empty() ? reason : reason + captions::fullWidthColon() + detail;
}

// For example, number N, name M and separator "-" give {"N-", "M"} number first, or {"M-", "N"}
// name first. With no order selected, numberAndName stays empty and only the field lines, each
// ending in CRLF, are produced.
ResultPieces resultPieces(const CardReading& reading, const ResultFormat& format) {
  ResultPieces pieces;
  switch (format.order) {
    case NameOrder::numberFirst:
      pieces.numberAndName = {reading.number + format.separator, reading.name};
      break;
    case NameOrder::nameFirst:
      pieces.numberAndName = {reading.name + format.separator, reading.number};
      break;
    case NameOrder::unselected:
      break;
  }
  for (const Text& words : reading.countedFieldWords) pieces.lines.push_back(words + "\r\n");
  return pieces;
}

// Wraps the picture check's own problem in a ReadProblem of the picture kind.
ReadProblem pictureProblemOf(const PictureVerdict& verdict) {
  ReadProblem problem = ReadProblem::of(ReadProblemKind::picture);
  problem.picture = verdict.problem;
  return problem;
}

// A failed reading that names no problem: the engine's own words, or what its kind says.
Text reasonWithoutProblem(const CardReading& reading) {
  // An incomplete reading is judged before the engine's own words. So a reading with a number and
  // no name gets the no-name reason even when reading.reason is set.
  if (reading.failure == ReadFailure::incomplete) {
    if (reading.number.empty() && reading.name.empty()) return captions::reasonNotRecognised();
    return reading.number.empty() ? captions::reasonNoNumber() : captions::reasonNoName();
  }
  if (!reading.reason.empty()) return reading.reason;
  if (reading.failure == ReadFailure::cancelled) return captions::reasonCancelled();
  if (reading.failure == ReadFailure::network || reading.failure == ReadFailure::badReply)
    return captions::reasonNoReply();
  // A failure is never shown as an empty reason, which would read as success.
  return captions::reasonNotRecognised();
}

}  // namespace

Text ResultPieces::joined() const {
  Text text;
  if (numberAndName) text = (*numberAndName)[0] + (*numberAndName)[1];
  for (const Text& line : lines) text += line;
  return text;
}

// Builds the reason in steps. It starts from the problem's caption, or the fallback for the
// failure kind when that caption is empty. A failure at the token step is then prefixed with the
// token caption. The retry count goes last: retries 2 appends prefix, "2", suffix.
Text failureReason(const CardReading& reading) {
  if (reading.ok()) return {};
  Text reason = captions::readProblem(reading.problem);
  if (reason.empty()) reason = reasonWithoutProblem(reading);
  if (reading.failedStep == ServiceStep::token)
    reason = withDetail(captions::reasonTokenFailed(), reason);
  // Passing faults are tried again without a word; only a read that failed in the end says how
  // often it was tried.
  if (reading.retries > 0)
    reason += captions::reasonRetriesPrefix() + Text::fromInteger(reading.retries) +
              captions::reasonRetriesSuffix();
  return reason;
}

CardPictureRead readCardPicture(const Text& path, CardReader& reader, const StopFlag& stop) {
  CardPictureRead read;
  // A stop requested before the start gives a cancelled reading with no picture bytes.
  if (stop.requested()) {
    read.reading.failure = ReadFailure::cancelled;
    return read;
  }
  // A link could lead to any file of the user's, which would then be sent away as a card.
  if (!isPlainFile(path)) {
    read.reading.failure = ReadFailure::badPicture;
    read.reading.problem = ReadProblem::of(ReadProblemKind::notAPlainFile);
    return read;
  }
  PictureFile file = readPictureFile(path);
  // The bytes are kept even when the picture is rejected below, and the reader is then never
  // called.
  read.picture = std::move(file.bytes);
  if (!file.verdict.ok()) {
    read.reading.failure = ReadFailure::badPicture;
    read.reading.problem = pictureProblemOf(file.verdict);
    return read;
  }
  read.reading = reader.read(read.picture, stop);
  // Only a reading the engine actually produced is checked; early returns leave the reading as set
  // above.
  checkCardReading(read.reading);
  return read;
}

// The observer gets the result pieces before the outcome, matching the order in which a
// recognition shows them.
RecognitionOutcome showCardRead(const CardPictureRead& read, const ResultFormat& format,
                                ResultCopy copy, RunObserver& observer) {
  const CardReading& reading = read.reading;
  RecognitionOutcome outcome;
  outcome.number = reading.number;
  outcome.name = reading.name;
  const ResultPieces pieces = resultPieces(reading, format);
  outcome.resultText = pieces.joined();
  observer.resultReady(pieces);
  outcome.failure = failureReason(reading);
  // A successful reading still counts as failed when no name order was chosen, since no file name
  // could be formed.
  if (outcome.failure.empty() && format.order == NameOrder::unselected)
    outcome.failure = captions::reasonNoOrder();
  observer.recognitionEnded(outcome, copy);
  return outcome;
}

RecognitionOutcome recognizeDroppedFile(const Text& path, CardReader& reader, RunObserver& observer,
                                        const StopFlag& stop) {
  // The preview is fed from readWholeFile before any checks, so even a file that readCardPicture
  // then rejects is shown; the file is read twice.
  observer.pictureOpened(readWholeFile(path));
  observer.readingStarted();
  const CardPictureRead read = readCardPicture(path, reader, stop);
  // A default ResultFormat means number first, with defaults::kSeparator between.
  return showCardRead(read, ResultFormat{}, ResultCopy::toClipboard, observer);
}

}  // namespace idr
