#include "recognition/cloud/card_reply.h"

#include <algorithm>
#include <cstdint>

#include "json/json_check.h"
#include "json/json_object.h"
#include "text/encodings.h"

namespace idr {

namespace {

// A card has a handful of fields; a reply that claims more is not believed beyond this many
// lines (each costs a script evaluation).
constexpr long long kMaxCountedFields = 100;

// JsonObject::valueType of a string and of a list.
constexpr std::int32_t kStringValue = 6;
constexpr std::int32_t kListValue = 5;

// The service keys each field by the label the card prints.
Text wordsPath(CardFieldKind field) {
  return "words_result." + cardFieldLabel(field) + "['words']";
}

ReadFailure failureOfCode(long long code) {
  switch (code) {
    case 17:
    case 19:
      return ReadFailure::quota;
    case 18:
      return ReadFailure::rateLimit;
    case 110:
    case 111:
      return ReadFailure::tokenInvalid;
    case 216633:
      return ReadFailure::notACard;
    default:
      return ReadFailure::serviceError;
  }
}

// An escaped zero character ends the script engine's strings early: a name with an escaped zero
// inside would read as its first part only. A reply holding one anywhere is not believed.
bool holdsEscapedZero(const Text& reply) {
  const std::string& text = reply.str();
  for (std::size_t at = text.find("u0000"); at != std::string::npos;
       at = text.find("u0000", at + 1)) {
    std::size_t backslashes = 0;
    while (backslashes < at && text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 1) return true;
  }
  return false;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The service's strings may come percent-encoded; they are decoded one by one after the JSON
// is parsed, so an encoded quote stays inside its string instead of reshaping the reply. Only
// what the service encodes is decoded: "%" and two hexadecimal digits. A "+" is the card's own
// (an address, a name from a form), never a space, and an encoded zero byte would cut the
// string short, so it stays as written.
Text decodedMember(const Text& value) {
  const std::string utf8 = std::move(textToUtf8(value)).str();
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const int high = utf8[i] == '%' && i + 2 < utf8.size() ? hexDigit(utf8[i + 1]) : -1;
    const int low = high >= 0 ? hexDigit(utf8[i + 2]) : -1;
    if (low >= 0 && (high | low) != 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += utf8[i];
    }
  }
  return utf8ToText(Bytes(std::move(out)));
}

Text textAt(JsonObject& document, const Text& path) {
  return decodedMember(document.getText(path));
}

// The string at `path`, decoded; empty when there is none or the value is of another kind
// (true, a number, a list): only a string can be a card's number or name.
Text stringAt(JsonObject& document, const Text& path) {
  if (document.valueType(path) != kStringValue) return {};
  return textAt(document, path);
}

// A label goes into a script path only when it cannot end the quoted name early: labels with a
// quote, a backslash or a control byte anywhere (even as the second byte of a character) are
// left out of the fields.
bool quotable(const Text& label) {
  for (int i = 1; i <= label.length(); ++i) {
    const auto byte = label.byteAt(i);
    if (byte < 0x20 || byte == '\'' || byte == '\\' || byte == 0x7F) return false;
  }
  return !label.empty();
}

void readFields(JsonObject& document, CardReading& reading) {
  std::vector<Text> labels;
  document.memberNames(labels, "words_result");
  for (const Text& label : labels) {
    if (reading.fields.size() >= static_cast<std::size_t>(kMaxCountedFields)) break;
    // Only the card's own fields: the labels meet the rest of the program here, as kinds.
    const std::optional<CardFieldKind> kind = cardFieldOfLabel(label);
    if (!kind || !quotable(label)) continue;
    reading.fields.push_back({*kind, textAt(document, "words_result['" + label + "'].words")});
  }
}

}  // namespace

bool isTransientServiceCode(long long code) {
  return code == 1 || code == 2 || code == 4 || code == 282000;
}

CardReading readCardReply(const Text& reply) {
  CardReading reading;
  reading.failedStep = ServiceStep::card;
  const JsonShape shape = jsonObjectShape(reply);
  if (shape == JsonShape::duplicateMember) {
    reading.failure = ReadFailure::badReply;
    reading.problem = ReadProblem::of(ReadProblemKind::replyDuplicateMember);
    return reading;
  }
  if (shape != JsonShape::object) {
    reading.failure = reply.empty() ? ReadFailure::network : ReadFailure::badReply;
    reading.problem = ReadProblem::of(ReadProblemKind::replyUnreadable);
    return reading;
  }
  if (holdsEscapedZero(reply)) {
    reading.failure = ReadFailure::badReply;
    reading.problem = ReadProblem::of(ReadProblemKind::replyHoldsZero);
    return reading;
  }
  JsonObject document;
  document.parse(reply);

  reading.number = stringAt(document, wordsPath(CardFieldKind::number));
  reading.name = stringAt(document, wordsPath(CardFieldKind::name));
  reading.imageStatus = textAt(document, "image_status");
  if (document.exists("idcard_number_type"))
    reading.numberType = static_cast<int>(document.getText("idcard_number_type").toInteger());
  const long long counted =
      std::clamp(document.getText("words_result_num").toInteger(), 0LL, kMaxCountedFields);
  // Fields by position only in a list: in the service's keyed object a member named "0" is
  // just another member, and stays out of the result's lines.
  const bool listed = counted > 0 && document.valueType("words_result") == kListValue;
  reading.countedFieldWords.resize(static_cast<std::size_t>(counted));
  for (long long i = 0; listed && i < counted; ++i)
    reading.countedFieldWords[static_cast<std::size_t>(i)] =
        textAt(document, "words_result[" + Text::fromInteger(i) + "].words");
  readFields(document, reading);

  // error_code 0 is the service saying all went well; without a code, a message is an error.
  const Text message = textAt(document, "error_msg");
  const bool coded = document.exists("error_code");
  const Text code = coded ? document.getText("error_code") : Text();
  if (coded ? code != "0" : !message.empty()) {
    reading.serviceCode = code.toInteger();
    reading.serviceMessage = message;
    reading.problem = ReadProblem::withCode(ReadProblemKind::serviceError, reading.serviceCode);
    reading.failure = failureOfCode(reading.serviceCode);
  } else if (reading.number.empty() || reading.name.empty()) {
    reading.failure = ReadFailure::incomplete;
  } else {
    reading.failedStep = ServiceStep::none;
  }
  return reading;
}

}  // namespace idr
