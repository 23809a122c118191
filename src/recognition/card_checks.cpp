#include "recognition/card_checks.h"

#include <utility>

#include "recognition/card_fields.h"
#include "recognition/identity_number.h"
#include "recognition/person_name.h"
#include "text/encodings.h"

namespace idr {

namespace {

void fail(CardReading& reading, ReadFailure failure, ReadProblem problem) {
  reading.failure = failure;
  reading.problem = std::move(problem);
}

// The digits of a birth date as the card shows it ("19491231", or with 年月日 between).
Text digitsOf(const Text& words) {
  std::string digits;
  for (const char c : words.view()) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return Text(digits);
}

const Text* fieldWords(const CardReading& reading, CardFieldKind kind) {
  for (const CardField& field : reading.fields) {
    if (field.kind == kind) return &field.words;
  }
  return nullptr;
}

}  // namespace

void checkCardReading(CardReading& reading) {
  if (!reading.ok()) return;
  if (!reading.imageStatus.empty() && reading.imageStatus != "normal")
    return fail(reading, ReadFailure::notACard,
                ReadProblem::withWords(ReadProblemKind::imageStatus, reading.imageStatus));
  if (reading.numberType && *reading.numberType != 1)
    return fail(reading, ReadFailure::badReply,
                ReadProblem::withCode(ReadProblemKind::numberType, *reading.numberType));

  if (reading.number.length() == 18 && reading.number.byteAt(18) == 'x')
    reading.number = reading.number.left(17) + "X";
  if (const NumberCheck check = checkIdentityNumber(reading.number); check != NumberCheck::valid) {
    ReadProblem problem = ReadProblem::of(ReadProblemKind::numberCheck);
    problem.numberCheck = check;
    return fail(reading, ReadFailure::badReply, std::move(problem));
  }
  if (const Text* birth = fieldWords(reading, CardFieldKind::birth);
      birth && !birth->empty() && digitsOf(*birth) != reading.number.mid(7, 8)) {
    return fail(reading, ReadFailure::badReply,
                ReadProblem::of(ReadProblemKind::birthDateDisagrees));
  }
  // The sex printed on the card is a second witness of the number's 17th digit; anything else
  // than the one word the number gives (garbage included) means one of the two is misread.
  if (const Text* sex = fieldWords(reading, CardFieldKind::sex);
      sex && !sex->trimmed().empty() && sex->trimmed() != sexOfNumber(reading.number)) {
    return fail(reading, ReadFailure::badReply, ReadProblem::of(ReadProblemKind::sexDisagrees));
  }
  if (const NameCheck check = checkPersonName(reading.name); check != NameCheck::ok) {
    ReadProblem problem = ReadProblem::of(ReadProblemKind::nameCheck);
    problem.nameCheck = check;
    return fail(reading, ReadFailure::badReply, std::move(problem));
  }
}

}  // namespace idr
