#include "workflow/card_recognition.h"

#include "picture/picture.h"
#include "platform/files.h"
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
  if (reading.failedStep == ServiceStep::token)
    return withDetail(captions::reasonTokenFailed(), reading.serviceMessage);
  switch (reading.failure) {
    case ReadFailure::network:
    case ReadFailure::badReply:
      return captions::reasonNoReply();
    case ReadFailure::incomplete:
      if (reading.number.empty() && reading.name.empty()) return captions::reasonNotRecognised();
      return reading.number.empty() ? captions::reasonNoNumber() : captions::reasonNoName();
    default:
      if (!reading.serviceMessage.empty()) return reading.serviceMessage;
      // A failure is never shown as an empty reason, which would read as success.
      return reading.reason.empty() ? captions::reasonNotRecognised() : reading.reason;
  }
}

RecognitionOutcome recognizeCardPicture(const Text& path, CardReader& reader,
                                        const ResultFormat& format, PictureRewrite rewrite,
                                        ResultCopy copy, RunObserver& observer,
                                        const StopFlag& stop) {
  const Bytes picture = readWholeFile(path);
  observer.pictureOpened(picture);
  const int width = picture.empty() ? 0 : pictureWidth(picture);
  // The smaller file serves the next recognition of this picture; this one sends the original.
  if (width > kDownscaledWidth && rewrite == PictureRewrite::downscaleWide)
    downscalePicture(path, path);

  observer.readingStarted();
  const CardReading reading = reader.read(picture, stop);

  RecognitionOutcome outcome;
  outcome.number = reading.number;
  outcome.name = reading.name;
  outcome.resultText = observer.resultReady(resultPieces(reading, format));
  outcome.failure = failureReason(reading);
  if (outcome.failure.empty() && format.order == NameOrder::unselected)
    outcome.failure = captions::reasonNoOrder();
  observer.recognitionEnded(outcome, copy);
  return outcome;
}

RecognitionOutcome recognizeDroppedFile(const Text& path, CardReader& reader, RunObserver& observer,
                                        const StopFlag& stop, PictureRewrite rewrite) {
  return recognizeCardPicture(path, reader, ResultFormat{}, rewrite, ResultCopy::toClipboard,
                              observer, stop);
}

}  // namespace idr
