#include "recognition/offline/field_words.h"

#include <gtest/gtest.h>

#include "recognition/offline/utf8_text.h"

namespace idr::test {
namespace {

using offline::RecognisedLine;

// Every character of `utf8` read with the same probability.
RecognisedLine readAs(const char* utf8, float confidence = 0.99f) {
  RecognisedLine line;
  for (const char32_t cp : offline::codePoints(utf8))
    line.characters.push_back({offline::toUtf8(cp), confidence});
  return line;
}

struct FieldCase {
  const char* read;
  const char* expected;  // "" when the field stays empty
  friend void PrintTo(const FieldCase& c, std::ostream* out) { *out << '"' << c.read << '"'; }
};

class EthnicGroup : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EthnicGroup, OnlyOneOfTheFiftySixExactly) {
  EXPECT_EQ(offline::ethnicGroupOf(readAs(GetParam().read)).value_or(""), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EthnicGroup,
    ::testing::Values(FieldCase{"汉", "汉"}, FieldCase{"维吾尔", "维吾尔"},
                      FieldCase{"柯尔克孜", "柯尔克孜"}, FieldCase{"基诺", "基诺"},
                      FieldCase{"汉族", ""},  // the card prints the group without 族
                      FieldCase{"汊", ""}, FieldCase{"维吾", ""}, FieldCase{"汉1", ""},
                      FieldCase{"", ""}));

class BirthDate : public ::testing::TestWithParam<FieldCase> {};

TEST_P(BirthDate, ThreeRunsOfDigitsThatMakeADate) {
  EXPECT_EQ(offline::birthDateOf(readAs(GetParam().read)).value_or(""), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BirthDate,
    ::testing::Values(FieldCase{"1949年12月31日", "19491231"},
                      FieldCase{"1970年1月5日", "19700105"},
                      FieldCase{"1970年1月5", "19700105"},  // 日 cut off by the crop
                      FieldCase{"1970 1 5", "19700105"}, FieldCase{"19700105", "19700105"},
                      FieldCase{"2000年2月29日", "20000229"}, FieldCase{"1900年2月29日", ""},
                      FieldCase{"1970年13月5日", ""}, FieldCase{"1970年4月31日", ""},
                      FieldCase{"197年1月5日", ""}, FieldCase{"1970年1月", ""},
                      FieldCase{"1970年1月5日3", ""}, FieldCase{"1899年1月5日", ""},
                      FieldCase{"", ""}));

class AddressLine : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AddressLine, TheCharactersOfAnAddress) {
  EXPECT_EQ(offline::addressLineOf(readAs(GetParam().read)).value_or(""), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressLine,
    ::testing::Values(FieldCase{"北京市朝阳区建设路12号", "北京市朝阳区建设路12号"},
                      FieldCase{"3栋2单元1801室", "3栋2单元1801室"},
                      FieldCase{"幸福里 A-3号", "幸福里A-3号"},  // the space class goes
                      FieldCase{"建设路12号!", ""}, FieldCase{"建设路=1", ""}, FieldCase{"", ""}));

// The label beside the first line, taken in by a crop a little to the left, is no part of it.
TEST(AddressLabel, StaysOutOfTheAddress) {
  EXPECT_EQ(offline::withoutAddressLabel("址广州市天河区"), "广州市天河区");
  EXPECT_EQ(offline::withoutAddressLabel("住址北京市东城区"), "北京市东城区");
  EXPECT_EQ(offline::withoutAddressLabel("北京市住址路1号"), "北京市住址路1号");
  EXPECT_EQ(offline::withoutAddressLabel(""), "");
}

TEST(FieldGates, AnUnsureCharacterEmptiesTheField) {
  auto line = readAs("1949年12月31日");
  line.characters[3].confidence = 0.6f;
  EXPECT_FALSE(offline::birthDateOf(line));
  EXPECT_EQ(offline::birthDateOf(line, 0).value_or(""), "19491231");  // for the comparison
  // The 年 月 日 between the numbers are no data: an unsure 日 at the crop's edge does not count.
  auto cut = readAs("1949年12月31日");
  cut.characters.back().confidence = 0.6f;
  EXPECT_EQ(offline::birthDateOf(cut).value_or(""), "19491231");
  EXPECT_FALSE(offline::ethnicGroupOf(readAs("汉", 0.7f)));
  EXPECT_FALSE(offline::addressLineOf(readAs("北京市朝阳区", 0.8f)));
  EXPECT_TRUE(offline::addressLineOf(readAs("北京市朝阳区", 0.95f)));
}

}  // namespace
}  // namespace idr::test
