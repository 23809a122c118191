#include "recognition/card_checks.h"

#include "recognition/identity_number.h"
#include "recognition/person_name.h"
#include "text/encodings.h"

namespace idr {

namespace {

// The service's image_status values in the user's words; a value outside the list is named
// only when it is a short plain word, since it comes from the network.
Text imageStatusReason(const Text& status) {
  static const struct {
    const char* status;
    const char* utf8;
  } kStatuses[] = {
      {"reversed_side", "照片是身份证反面"},
      {"non_idcard", "照片不是身份证"},
      {"blurred", "身份证照片模糊"},
      {"other_type_card", "照片是其他类型的证件"},
      {"over_exposure", "身份证关键字段反光或过曝"},
      {"over_dark", "身份证照片过暗"},
      {"unknown", "身份证照片状态未知"},
  };
  for (const auto& known : kStatuses) {
    if (status == known.status) return textFromUtf8(known.utf8);
  }
  bool plain = status.length() <= 40;
  for (int i = 1; plain && i <= status.length(); ++i) {
    const auto byte = status.byteAt(i);
    plain = (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_';
  }
  return textFromUtf8("身份证照片状态异常") + (plain ? textFromUtf8("：") + status : Text());
}

Text numberTypeReason(int type) {
  switch (type) {
    case -1:
      return textFromUtf8("身份证正面的字段全为空");
    case 0:
      return textFromUtf8("识别服务认为身份证号不合法");
    case 2:
      return textFromUtf8("身份证号与性别、出生日期都不一致");
    case 3:
      return textFromUtf8("身份证号与出生日期不一致");
    case 4:
      return textFromUtf8("身份证号与性别不一致");
    default:
      return textFromUtf8("识别服务给出的号码类型异常");
  }
}

void fail(CardReading& reading, ReadFailure failure, const Text& reason) {
  reading.failure = failure;
  reading.reason = reason;
}

// The digits of a birth date as the card shows it ("19491231", or with 年月日 between).
Text digitsOf(const Text& words) {
  std::string digits;
  for (const char c : words.view()) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return Text(digits);
}

const Text* fieldWords(const CardReading& reading, const char* utf8Label) {
  const Text label = textFromUtf8(utf8Label);
  for (const CardField& field : reading.fields) {
    if (field.label == label) return &field.words;
  }
  return nullptr;
}

}  // namespace

void checkCardReading(CardReading& reading) {
  if (!reading.ok()) return;
  if (!reading.imageStatus.empty() && reading.imageStatus != "normal")
    return fail(reading, ReadFailure::notACard, imageStatusReason(reading.imageStatus));
  if (reading.numberType && *reading.numberType != 1)
    return fail(reading, ReadFailure::badReply, numberTypeReason(*reading.numberType));

  if (reading.number.length() == 18 && reading.number.byteAt(18) == 'x')
    reading.number = reading.number.left(17) + "X";
  if (const NumberCheck check = checkIdentityNumber(reading.number); check != NumberCheck::valid)
    return fail(reading, ReadFailure::badReply, numberCheckReason(check));
  if (const Text* birth = fieldWords(reading, "出生");
      birth && !birth->empty() && digitsOf(*birth) != reading.number.mid(7, 8)) {
    return fail(reading, ReadFailure::badReply, textFromUtf8("出生日期与身份证号不符"));
  }
  // The sex printed on the card is a second witness of the number's 17th digit; anything else
  // than the one word the number gives (garbage included) means one of the two is misread.
  if (const Text* sex = fieldWords(reading, "性别");
      sex && !sex->trimmed().empty() && sex->trimmed() != sexOfNumber(reading.number)) {
    return fail(reading, ReadFailure::badReply, textFromUtf8("性别与身份证号不符"));
  }
  if (const NameCheck check = checkPersonName(reading.name); check != NameCheck::ok)
    return fail(reading, ReadFailure::badReply, nameCheckReason(check));
}

}  // namespace idr
