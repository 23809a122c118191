/*
 * Tests the checks on 18-character identity numbers. checkIdentityNumber gives one verdict per
 * number, measured against a fixed date. identityCheckCharacter derives the last character from
 * the first 17. normalizeIdentityNumber folds full-width digits, spaces and a lower x before
 * checking. findIdentityNumber looks for a valid 18-character stretch inside a longer read. Sex
 * and birth date are taken from a number only when it passes the check.
 */
#include "recognition/identity_number.h"

#include <gtest/gtest.h>

#include "text/encodings.h"

namespace idr::test {
namespace {

using namespace std::chrono;
// A fixed today keeps the date cases stable: 2024-06-02 counts as a future birth date, while
// 2024-01-01 counts as born this year.
constexpr year_month_day kToday{year(2024), month(6), day(1)};

// PrintTo lets gtest name a failing parameter by its number rather than by the struct's raw bytes.
struct CheckCase {
  const char* number;
  NumberCheck expected;
  friend void PrintTo(const CheckCase& c, std::ostream* out) { *out << '"' << c.number << '"'; }
};

class NumberChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(NumberChecks, GivesTheReason) {
  EXPECT_EQ(checkIdentityNumber(GetParam().number, kToday), GetParam().expected)
      << GetParam().number;
}

// The rows that fail only on the check character differ from a valid row in the last character
// alone, so only the checksum rejects them. Lower x is refused because checking expects normalised
// input. 1901-02-29 and month 13 are impossible dates. 1899 falls before 1900, which the
// 11010519000101001X row shows is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberChecks,
    testing::Values(CheckCase{"11010519491231002X", NumberCheck::valid},
                    CheckCase{"440304200002291236", NumberCheck::valid},  // 29 Feb of a leap year
                    CheckCase{"320583199003071239", NumberCheck::valid},
                    CheckCase{"11010519000101001X", NumberCheck::valid},
                    CheckCase{"110105202401010014", NumberCheck::valid},  // born this year
                    CheckCase{"110105194912310021", NumberCheck::badCheckCharacter},
                    CheckCase{"320583199003071238", NumberCheck::badCheckCharacter},
                    CheckCase{"11010519491231002x", NumberCheck::badCharacter},  // not normalised
                    CheckCase{"1101051949123100X2", NumberCheck::badCharacter},
                    CheckCase{"11010519491231002", NumberCheck::wrongLength},
                    CheckCase{"11010519491231002X1", NumberCheck::wrongLength},
                    CheckCase{"", NumberCheck::wrongLength},
                    CheckCase{"010105194912310026", NumberCheck::badRegion},
                    CheckCase{"110105190102290014", NumberCheck::badBirthDate},  // 1901 not leap
                    CheckCase{"110105194913310010", NumberCheck::badBirthDate},
                    CheckCase{"110105189912310012", NumberCheck::badBirthDate},
                    CheckCase{"110105202406020017", NumberCheck::futureBirthDate}));

TEST(NumberCheck, CheckCharacterFollowsMod112) {
  // With the weights 7 9 10 5 8 4 2 1 6 3 7 9 10 5 8 4 2, the digits 11010519491231002 give a
  // weighted sum of 167, and 167 mod 11 = 2, which maps to X.
  EXPECT_EQ(identityCheckCharacter("11010519491231002"), 'X');
  EXPECT_EQ(identityCheckCharacter("44030420000229123"), '6');
  // A prefix shorter than 17 characters, or one holding a non-digit, gives 0 instead of a
  // character.
  EXPECT_EQ(identityCheckCharacter("4403042000022912"), 0);
  EXPECT_EQ(identityCheckCharacter("4403042000022912A"), 0);
  // Exactly one of the eleven possible last characters passes.
  int passing = 0;
  // All eleven possible last characters are tried; since the check character is fixed by the first
  // 17, exactly one can pass.
  for (char last : std::string_view("0123456789X")) {
    passing += checkIdentityNumber(Text("32058319900307123") + Text(std::string(1, last)),
                                   kToday) == NumberCheck::valid;
  }
  EXPECT_EQ(passing, 1);
}

TEST(NumberNormalize, FullWidthFormsSpacesAndLowerX) {
  // "１１０１０５ １９４９１２３１００２ｘ" with an ASCII and a full-width space.
  const Text read = textFromUtf8("１１０１０５ １９４９１２３１\u3000００２ｘ");
  // Full-width digits and x fold to ASCII and both kinds of space drop out, leaving the 18
  // characters the check expects.
  EXPECT_EQ(normalizeIdentityNumber(read), Text("11010519491231002X"));
  EXPECT_EQ(normalizeIdentityNumber("11010519491231002x"), Text("11010519491231002X"));
  // A character that is not part of a number stays, so the check still refuses it.
  const Text withHan = normalizeIdentityNumber(textFromUtf8("号11010519491231002X"));
  // The kept 号 makes 19 characters, so the check refuses the number by its length.
  EXPECT_EQ(checkIdentityNumber(withHan, kToday), NumberCheck::wrongLength);
}

TEST(NumberSearch, FindsTheOneValidWindowInALongerRead) {
  // The stray leading 7 leaves two 18-character stretches, and only the one starting after it
  // passes, so that one is returned.
  auto found = findIdentityNumber("711010519491231002X", kToday);
  EXPECT_EQ(found.number, Text("11010519491231002X"));
  EXPECT_EQ(found.check, NumberCheck::valid);

  found = findIdentityNumber("440304200002291236", kToday);
  EXPECT_EQ(found.number, Text("440304200002291236"));

  // A wrong read keeps its reason and gives no number.
  found = findIdentityNumber("110105194912310021", kToday);
  EXPECT_TRUE(found.number.empty());
  EXPECT_EQ(found.check, NumberCheck::badCheckCharacter);

  found = findIdentityNumber("1101051949", kToday);
  EXPECT_TRUE(found.number.empty());
  EXPECT_EQ(found.check, NumberCheck::wrongLength);
}

TEST(NumberSearch, TwoDifferentValidWindowsAreAmbiguous) {
  // Two different valid numbers in one read give no number, and the test expects the verdict
  // wrongLength here, not valid.
  const Text both = Text("11010519491231002X") + "440304200002291236";
  const auto found = findIdentityNumber(both, kToday);
  EXPECT_TRUE(found.number.empty());
  EXPECT_EQ(found.check, NumberCheck::wrongLength);
}

TEST(NumberCheck, ReasonsAreDistinctAndEmptyOnlyForValid) {
  // An empty reason marks valid alone; each problem has its own text, so the two date problems
  // read differently.
  EXPECT_TRUE(numberCheckReason(NumberCheck::valid).empty());
  EXPECT_EQ(numberCheckReason(NumberCheck::badCheckCharacter), textFromUtf8("身份证号校验位不符"));
  EXPECT_FALSE(numberCheckReason(NumberCheck::futureBirthDate) ==
               numberCheckReason(NumberCheck::badBirthDate));
}

// The fields an engine does not read come from the number: only from a number that passes.
TEST(NumberFacts, SexAndBirthDateComeFromAValidNumberOnly) {
  // The 17th digit gives the sex, odd for male and even for female, and characters 7 to 14 give
  // the birth date. A number that fails the check yields empty strings for both.
  const struct {
    const char* number;
    const char* sex;  // UTF-8
    const char* birth;
  } cases[] = {
      {"11010519491231002X", "女", "1949-12-31"},  // 17th digit 2
      {"110105198001010016", "男", "1980-01-01"},  // 17th digit 1
      {"440304200002291236", "男", "2000-02-29"},
      {"110105194912310021", "", ""},  // wrong check character
      {"11010519491231002", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(sexOfNumber(c.number), textFromUtf8(c.sex));
    EXPECT_EQ(birthDateOfNumber(c.number), Text(c.birth));
  }
}

}  // namespace
}  // namespace idr::test
