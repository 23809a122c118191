#include "workflow/card_recognition.h"

#include "picture/request_picture.h"
#include "platform/files.h"
#include "recognition/card_checks.h"
#include "text/encodings.h"
#include "workflow/captions.h"

namespace idr {

namespace {

Text withDetail(const Text& reason, const Text& detail) {
  return detail.empty() ? reason : reason + captions::fullWidthColon() + detail;
}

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

}  // namespace

Text ResultPieces::joined() const {
  Text text;
  if (numberAndName) text = (*numberAndName)[0] + (*numberAndName)[1];
  for (const Text& line : lines) text += line;
  return text;
}

Text failureReason(const CardReading& reading) {
  if (reading.ok()) return {};
  Text reason;
  if (reading.failedStep == ServiceStep::token) {
    reason = withDetail(captions::reasonTokenFailed(), reading.serviceMessage);
  } else {
    switch (reading.failure) {
      case ReadFailure::network:
      case ReadFailure::badReply:
        reason = reading.reason.empty() ? captions::reasonNoReply() : reading.reason;
        break;
      case ReadFailure::incomplete:
        if (reading.number.empty() && reading.name.empty()) {
          reason = captions::reasonNotRecognised();
        } else {
          reason = reading.number.empty() ? captions::reasonNoNumber() : captions::reasonNoName();
        }
        break;
      default:
        if (!reading.reason.empty()) {
          reason = reading.reason;
        } else if (!reading.serviceMessage.empty()) {
          reason = reading.serviceMessage;
        } else {
          // A failure is never shown as an empty reason, which would read as success.
          reason = captions::reasonNotRecognised();
        }
    }
  }
  // Passing faults are tried again without a word; only a read that failed in the end says how
  // often it was tried.
  if (reading.retries > 0)
    reason += textFromUtf8("（已重试") + Text::fromInteger(reading.retries) + textFromUtf8("次）");
  return reason;
}

CardPictureRead readCardPicture(const Text& path, CardReader& reader, const StopFlag& stop) {
  CardPictureRead read;
  if (stop.requested()) {
    read.reading.failure = ReadFailure::cancelled;
    return read;
  }
  // A link could lead to any file of the user's, which would then be sent away as a card.
  if (!isPlainFile(path)) {
    read.reading.failure = ReadFailure::badPicture;
    read.reading.reason = captions::reasonNotAPlainFile();
    return read;
  }
  PictureFile file = readPictureFile(path);
  read.picture = std::move(file.bytes);
  if (!file.verdict.ok()) {
    read.reading.failure = ReadFailure::badPicture;
    read.reading.reason = file.verdict.reason;
    return read;
  }
  const RequestPicture request = requestPicture(read.picture);
  if (!request.verdict.ok()) {
    read.reading.failure = ReadFailure::badPicture;
    read.reading.reason = request.verdict.reason;
    return read;
  }
  read.reading = reader.read(request.bytes, stop);
  checkCardReading(read.reading);
  return read;
}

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
  if (outcome.failure.empty() && format.order == NameOrder::unselected)
    outcome.failure = captions::reasonNoOrder();
  observer.recognitionEnded(outcome, copy);
  return outcome;
}

RecognitionOutcome recognizeDroppedFile(const Text& path, CardReader& reader, RunObserver& observer,
                                        const StopFlag& stop) {
  observer.pictureOpened(readWholeFile(path));
  observer.readingStarted();
  const CardPictureRead read = readCardPicture(path, reader, stop);
  return showCardRead(read, ResultFormat{}, ResultCopy::toClipboard, observer);
}

}  // namespace idr
