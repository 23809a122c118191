/*
 * Runs one identity-card recognition against the window's controls. It loads the picture, may
 * rewrite a wide file smaller, fetches a token with the chosen key pair, and posts the preview's
 * bytes as a base64, URL-encoded form. It then fills the result box with number and name in the
 * chosen order, plus one line per field the reply counts. Finally it picks the first failure
 * reason and updates the status label, and the clipboard on success. The two entry points differ
 * only in Variant: a batch card uses its path and the controls' keys, order and separator; a
 * dropped picture uses the current picture, the built-in or option keys, number first and "-". The
 * preview must hold the picture before the body is built, because the body is read back from it.
 */
#include "recognition/idcard_recognition.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "json/json_object.h"
#include "platform/files.h"
#include "text/encodings.h"
#include "json/json_check.h"
#include "picture/picture.h"
#include "web/web_request.h"
#include "workflow/captions.h"
#include "workflow/globals.h"

namespace idr {

// The build fails if either built-in key changes length.
static_assert(std::string_view(builtInApiKey).size() == 24);
static_assert(std::string_view(builtInSecretKey).size() == 32);

namespace {

// A card has a handful of fields; a reply that claims more is not believed beyond this many
// lines (each costs a script evaluation).
constexpr long long kMaxResultLines = 100;

enum class Variant { dropped, idCard };

// The path is converted from UTF-8 once, on first use, and names the words entry under the
// number's caption in words_result.
const Text& numberPath() {
  static const Text path = captions::fromUtf8("words_result.公民身份号码['words']");
  return path;
}

const Text& namePath() {
  static const Text path = captions::fromUtf8("words_result.姓名['words']");
  return path;
}

// Only the reply's bytes come back. No status reaches the caller, so every judgement rests on what
// the body parses to.
Bytes post(const ServiceEndpoint& service, const Text& pathAndQuery, Text body) {
  WebRequestArgs args;
  args.method = 1;
  args.body = std::move(body);
  args.caFile = service.caFile;
  return WebRequest(service.baseUrl + pathAndQuery, args);
}

// A reply that is not one JSON object counts as no reply: it never reaches the script engine.
void parseReply(JsonObject& document, const Text& reply) {
  document.parse(isJsonObjectText(reply) ? reply : Text());
}

// For example, reason "A" and detail "B" give "A", a full-width colon, then "B"; an empty detail
// leaves the reason alone.
Text withDetail(const Text& reason, const Text& detail) {
  return detail.empty() ? reason : reason + captions::fullWidthColon() + detail;
}

RecognitionOutcome recognize(Controls& controls, Variant variant, const Text& argument,
                             const ServiceEndpoint& service, const RecognitionOptions& options) {
  JsonObject document;

  // The picture: shown and made current (batch), or as the drop left it.
  Text path;
  Bytes picture;
  // A batch card is loaded from its path and becomes the preview and the current picture. A
  // dropped picture is re-read from the current path, and the drop has already set its preview.
  if (variant == Variant::idCard) {
    picture = readWholeFile(argument);
    controls.setPreviewPicture(picture);
    setCurrentPicturePath(argument);
    path = argument;
  } else {
    path = currentPicturePath();
    picture = readWholeFile(path);
  }
  // An empty file gives width 0, so it is never downscaled; the width is also published in
  // currentPictureWidth.
  const int width = picture.empty() ? 0 : pictureWidth(picture);
  currentPictureWidth = width;
  // The smaller file serves the next recognition of this picture; this one sends the preview.
  if (width > kDownscaledWidth && options.downscaleWidePictures) downscalePicture(path, path);

  controls.setLabelVisible(Label::status, true);
  controls.setLabelCaption(Label::status, captions::statusRecognising());

  // Token.
  Text apiKey = builtInApiKey;
  Text secretKey = builtInSecretKey;
  // A batch card always takes the edit boxes' keys, even empty ones. A dropped picture takes the
  // option pair when either key is given, so an apiKey alone is sent with an empty secretKey.
  if (variant == Variant::idCard) {
    apiKey = controls.editText(EditBox::apiKey);
    secretKey = controls.editText(EditBox::secretKey);
  } else if (!options.apiKey.empty() || !options.secretKey.empty()) {
    apiKey = options.apiKey;
    secretKey = options.secretKey;
  }
  // A failed token exchange does not stop the run. Its reason is kept in tokenFailure, and the
  // card request below still goes out with an empty token.
  const Text tokenReply(
      post(service, "/oauth/2.0/token?",
           "grant_type=client_credentials&client_id=" + apiKey + "&client_secret=" + secretKey));
  parseReply(document, tokenReply);
  const Text token = document.getText("access_token");
  Text tokenFailure;
  if (token.empty()) {
    Text detail = document.getText("error_description");
    if (detail.empty()) detail = document.getText("error_msg");
    tokenFailure = withDetail(captions::reasonTokenFailed(), detail);
  }

  // Recognition, with the picture data the preview holds now.
  const Bytes previewData = controls.previewPicture();
  const Text body =
      "image=" + urlEncode(base64Encode(previewData), true, true) + "&id_card_side=front";
  const Text reply(post(service, "/rest/2.0/ocr/v1/idcard?access_token=" + token, body));
  // The whole reply is URL-decoded before the JSON check; a non-JSON reply parses as empty text,
  // so every field read below is empty.
  const Text decoded = urlDecode(reply, true);
  const bool replyIsJson = isJsonObjectText(decoded);
  document.parse(replyIsJson ? decoded : Text());

  RecognitionOutcome outcome;
  outcome.number = document.getText(numberPath());
  outcome.name = document.getText(namePath());

  bool ordered = true;
  // The dropped layout is fixed: with nothing recognised the box holds just "-".
  if (variant == Variant::dropped) {
    controls.setEditText(EditBox::result, {});
    controls.appendEditText(EditBox::result, outcome.number + "-");
    controls.appendEditText(EditBox::result, outcome.name);
  } else {
    const Text separator = controls.editText(EditBox::separator);
    const bool idFirst = controls.isRadioSelected(Radio::idFirst);
    const bool nameFirst = controls.isRadioSelected(Radio::nameFirst);
    // With both radios selected, name-first wins because it clears the box again. With neither
    // selected, the box is not cleared: the lines below are appended to its old content, and the
    // run fails as unordered.
    if (idFirst) {
      controls.setEditText(EditBox::result, {});
      controls.appendEditText(EditBox::result, outcome.number + separator);
      controls.appendEditText(EditBox::result, outcome.name);
    }
    if (nameFirst) {
      controls.setEditText(EditBox::result, {});
      controls.appendEditText(EditBox::result, outcome.name + separator);
      controls.appendEditText(EditBox::result, outcome.number);
    }
    ordered = idFirst || nameFirst;
  }

  // The count is held to 100; a missing or negative count runs no lines. Each line reads
  // words_result[i].words, for example words_result[0].words first.
  const long long lines =
      std::min(document.getText("words_result_num").toInteger(), kMaxResultLines);
  for (long long i = 0; i < lines; ++i) {
    controls.appendEditText(
        EditBox::result,
        document.getText("words_result[" + Text::fromInteger(i) + "].words") + "\r\n");
  }

  // Why the run failed, if it did: the first cause wins.
  if (!replyIsJson) {
    // An unreadable reply, an error_msg or an empty number and name all blame the token first when
    // there is none. A missing number or name alone is reported as such even without a token.
    outcome.failure = token.empty() ? tokenFailure : captions::reasonNoReply();
  } else if (const Text message = document.getText("error_msg"); !message.empty()) {
    outcome.failure = token.empty() ? tokenFailure : message;
  } else if (outcome.number.empty() && outcome.name.empty()) {
    outcome.failure = token.empty() ? tokenFailure : captions::reasonNotRecognised();
  } else if (outcome.number.empty()) {
    outcome.failure = captions::reasonNoNumber();
  } else if (outcome.name.empty()) {
    outcome.failure = captions::reasonNoName();
  } else if (!ordered) {
    outcome.failure = captions::reasonNoOrder();
  }

  // The result text is read back from the control, so it includes the appended lines and, when no
  // order was selected, whatever the box held before.
  outcome.resultText = controls.editText(EditBox::result);
  // On success a dropped picture's text goes to the clipboard and the status label is hidden.
  if (outcome.recognised()) {
    if (variant == Variant::dropped) controls.setClipboardText(outcome.resultText);
    controls.setLabelVisible(Label::status, false);
  } else {
    // The reason stays in view instead of a hidden label.
    controls.setLabelCaption(Label::status, captions::statusFailedPrefix() + outcome.failure);
  }
  return outcome;
}

}  // namespace

RecognitionOutcome recognizeIdCardPicture(Controls& controls, const Text& path,
                                          const ServiceEndpoint& service,
                                          const RecognitionOptions& options) {
  return recognize(controls, Variant::idCard, path, service, options);
}

RecognitionOutcome recognizeDroppedPicture(Controls& controls, const ServiceEndpoint& service,
                                           const RecognitionOptions& options) {
  return recognize(controls, Variant::dropped, {}, service, options);
}

}  // namespace idr
