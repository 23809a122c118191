/*
 * Checks and reads 18-character identity numbers from recognised text. Normalisation drops spaces,
 * maps full-width characters to ASCII and upper-cases x. The check tests, in order, length,
 * characters, first digit, birth date and check character, and a longer read is searched for a
 * single valid 18-character window. Birth date and sex are derived only from numbers that pass the
 * check against today's UTC date; the overloads taking `today` fix that date.
 */
#include "recognition/identity_number.h"

#include <array>

#include "text/encodings.h"

namespace idr {

namespace {

// The first 17 digits are multiplied by these weights and summed, and the sum mod 11 indexes
// kCheckCharacters; a sum of 167 gives 167 % 11 = 2, hence "X".
constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr char kCheckCharacters[] = "10X98765432";
constexpr int kNumberLength = 18;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int digitsValue(std::string_view s) {
  int value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  return value;
}

// This is the UTC calendar date, which can differ by a day from the local date near midnight.
std::chrono::year_month_day todayUtc() {
  return std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
}

}  // namespace

// Every byte of 0x80 or above is taken as the lead of a two-byte pair. A3 B1 becomes 0xB1 - 0x80 =
// "1", and "11 0x" becomes "110X". A lone trailing high byte is copied, and other pairs pass
// unchanged.
Text normalizeIdentityNumber(const Text& read) {
  const std::string_view s = read.view();
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == ' ') continue;
      out += c == 'x' ? 'X' : static_cast<char>(c);
      continue;
    }
    if (i + 1 >= s.size()) {
      out += static_cast<char>(c);
      break;
    }
    const auto trail = static_cast<unsigned char>(s[i + 1]);
    ++i;
    // Full-width forms live at A3 A1..A3 FE (ASCII 0x21..0x7E); the full-width space is A1 A1.
    if (c == 0xA1 && trail == 0xA1) continue;
    if (c == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      const char ascii = static_cast<char>(trail - 0x80);
      out += ascii == 'x' ? 'X' : ascii;
      continue;
    }
    out += static_cast<char>(c);
    out += static_cast<char>(trail);
  }
  return Text(std::move(out));
}

// Returns 0 for anything but 17 digits, and 0 never matches a character of a number.
char identityCheckCharacter(const Text& first17) {
  const std::string_view s = first17.view();
  if (s.size() != kWeights.size()) return 0;
  int sum = 0;
  for (std::size_t i = 0; i < kWeights.size(); ++i) {
    if (!isDigit(s[i])) return 0;
    sum += (s[i] - '0') * kWeights[i];
  }
  return kCheckCharacters[sum % 11];
}

// The first failing check decides. For example, a date of 19990229 gives badBirthDate, since 1999
// has no 29 February. "X" is accepted only in the last place.
NumberCheck checkIdentityNumber(const Text& number, std::chrono::year_month_day today) {
  const std::string_view s = number.view();
  if (s.size() != kNumberLength) return NumberCheck::wrongLength;
  for (std::size_t i = 0; i < kNumberLength; ++i) {
    if (!isDigit(s[i]) && !(i == kNumberLength - 1 && s[i] == 'X'))
      return NumberCheck::badCharacter;
  }
  if (s[0] == '0') return NumberCheck::badRegion;
  const std::chrono::year_month_day birth{std::chrono::year(digitsValue(s.substr(6, 4))),
                                          std::chrono::month(digitsValue(s.substr(10, 2))),
                                          std::chrono::day(digitsValue(s.substr(12, 2)))};
  if (!birth.ok() || birth.year() < std::chrono::year(1900)) return NumberCheck::badBirthDate;
  if (birth > today) return NumberCheck::futureBirthDate;
  // The check character must match exactly, so a lower-case "x" fails unless normalised first.
  if (identityCheckCharacter(Text(s.substr(0, 17))) != s[17]) return NumberCheck::badCheckCharacter;
  return NumberCheck::valid;
}

NumberCheck checkIdentityNumber(const Text& number) {
  return checkIdentityNumber(number, todayUtc());
}

Text numberCheckReason(NumberCheck check) {
  switch (check) {
    case NumberCheck::valid:
      return {};
    case NumberCheck::wrongLength:
      return textFromUtf8("身份证号不是18位");
    case NumberCheck::badCharacter:
      return textFromUtf8("身份证号含非法字符");
    case NumberCheck::badRegion:
      return textFromUtf8("身份证号地区码无效");
    case NumberCheck::badBirthDate:
      return textFromUtf8("身份证号出生日期无效");
    case NumberCheck::futureBirthDate:
      return textFromUtf8("身份证号出生日期晚于今天");
    case NumberCheck::badCheckCharacter:
      return textFromUtf8("身份证号校验位不符");
  }
  return {};
}

// When the whole read fails, each 18-character window is tried. The same window found twice counts
// once, while two different valid windows give no number. Without a single find, the whole read's
// check is returned, such as wrongLength.
NumberSearch findIdentityNumber(const Text& read, std::chrono::year_month_day today) {
  const NumberCheck whole = checkIdentityNumber(read, today);
  if (whole == NumberCheck::valid) return {read, whole};
  const std::string_view s = read.view();
  Text found;
  for (std::size_t start = 0; start + kNumberLength <= s.size(); ++start) {
    const Text window(s.substr(start, kNumberLength));
    if (checkIdentityNumber(window, today) != NumberCheck::valid) continue;
    if (!found.empty() && !(found == window)) return {{}, whole};  // two candidates: ambiguous
    found = window;
  }
  return {found, found.empty() ? whole : NumberCheck::valid};
}

NumberSearch findIdentityNumber(const Text& read) {
  return findIdentityNumber(read, todayUtc());
}

// Positions here count from 1: bytes 7..14 "19900307" give "1990-03-07".
Text birthDateOfNumber(const Text& number) {
  if (checkIdentityNumber(number) != NumberCheck::valid) return {};
  return number.mid(7, 4) + "-" + number.mid(11, 2) + "-" + number.mid(13, 2);
}

// The 17th character decides: odd gives the male text, even the female.
Text sexOfNumber(const Text& number) {
  if (checkIdentityNumber(number) != NumberCheck::valid) return {};
  return textFromUtf8((number.byteAt(17) - '0') % 2 == 1 ? "男" : "女");
}

}  // namespace idr
