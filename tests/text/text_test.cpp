#include "text/text.h"

#include <limits>

#include <gtest/gtest.h>

namespace idr::test {
namespace {

// "\xD5\xC5" is 张; "\x95\x5C" is a GBK character whose second byte is a backslash.
const Text kBackslashTail = "\x95\x5C";

TEST(TextValue, EndsAtFirstZeroAndAbsentIsEmpty) {
  EXPECT_EQ(Text(std::string_view("ab\0cd", 5)).length(), 2);
  EXPECT_EQ(Text(static_cast<const char*>(nullptr)), Text(""));
  EXPECT_EQ(Text(Bytes(std::string("x\0y", 3))), Text("x"));
  EXPECT_EQ(Bytes(std::string("x\0y", 3)).size(), 3u);
}

TEST(TextValue, ComparesBytesUnsigned) {
  EXPECT_LT(Text("a"), Text("\xD5\xC5"));  // 0x61 < 0xD5 only when compared unsigned
  EXPECT_LT(Text("ab"), Text("abc"));
  EXPECT_NE(Text("A"), Text("a"));
  EXPECT_NE(Text("a "), Text("a"));
  EXPECT_EQ(concat({"a", "", "\xD5\xC5", "b"}), Text("a\xD5\xC5"
                                                     "b"));
}

TEST(TextValue, LeftRightMidCountBytes) {
  const Text t = "abc\xD5\xC5";
  EXPECT_EQ(t.left(0), Text());
  EXPECT_EQ(t.left(-3), Text());
  EXPECT_EQ(t.left(2), Text("ab"));
  EXPECT_EQ(t.left(99), t);
  EXPECT_EQ(t.right(2), Text("\xD5\xC5"));
  EXPECT_EQ(t.right(99), t);
  EXPECT_EQ(t.mid(2, 2), Text("bc"));
  EXPECT_EQ(t.mid(4), Text("\xD5\xC5"));
  EXPECT_EQ(t.mid(9, 2), Text());
  EXPECT_EQ(t.mid(2, 0), Text());
}

struct FindCase {
  const char* text;
  const char* what;
  int start;
  bool ignoreCase;
  int expected;
};

class TextFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(TextFind, FindsAtCharacterStartsOnly) {
  const FindCase& c = GetParam();
  EXPECT_EQ(Text(c.text).find(c.what, c.start, c.ignoreCase), c.expected)
      << c.text << " / " << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFind,
    ::testing::Values(FindCase{"abcabc", "bc", 1, false, 2}, FindCase{"abcabc", "bc", 3, false, 5},
                      FindCase{"abcabc", "x", 1, false, -1}, FindCase{"abc", "", 1, false, 1},
                      FindCase{"", "", 1, false, -1}, FindCase{"", "a", 1, false, -1},
                      FindCase{"ABC", "bc", 1, false, -1}, FindCase{"ABC", "bc", 1, true, 2},
                      // the second byte of a Chinese character is never a backslash
                      FindCase{"\x95\x5C\\", "\\", 1, false, 3},
                      FindCase{"\x95\x5C", "\\", 1, false, -1},
                      // nor the first byte of a match that straddles two characters
                      FindCase{"\xD5\xC5\xD5\xC5", "\xC5\xD5", 1, false, -1},
                      FindCase{"\xD5\xC5\xC5\xD5", "\xC5\xD5", 1, false, 3},
                      // a start inside a character moves on to the next character
                      FindCase{"\xD5\x61"
                               "a",
                               "a", 2, false, 3},
                      // a GB 18030 four-byte character (lead, digit, lead, digit) is one
                      // character: nothing matches at its third byte
                      FindCase{"\x81\x30\xD5\x30", "\xD5\x30", 1, false, -1},
                      FindCase{"\x81\x30\xD5\x30\xD5\x30", "\xD5\x30", 1, false, 5},
                      FindCase{"\x81\x30\xD5\x30", "0", 1, false, -1},
                      // case folding touches ASCII letters only
                      FindCase{"\xC1\xE1", "\xE1\xE1", 1, true, -1},
                      // nor the second byte of a character that happens to be a letter's byte
                      FindCase{"\x81\x41.JPG", "\x81\x61.jpg", 1, true, -1},
                      FindCase{"\x81\x41.JPG", "\x81\x41.jpg", 1, true, 1}));

TEST(TextFindLast, FindsLastOccurrenceAtCharacterStart) {
  EXPECT_EQ(Text("a/b/c").findLast("/"), 4);
  EXPECT_EQ(Text("a\x95\x5C"
                 "b")
                .findLast("\\"),
            -1);
  EXPECT_EQ(Text("A.JPG").findLast(".jpg", true), 2);
  EXPECT_EQ(Text("abc").findLast("x"), -1);
}

TEST(TextSplit, PiecesFollowTheSeparatorRules) {
  using V = std::vector<Text>;
  EXPECT_EQ(Text("").split(","), V{});
  EXPECT_EQ(Text("abc").split(","), V{"abc"});
  EXPECT_EQ(Text("a,,b").split(","), (V{"a", "", "b"}));
  EXPECT_EQ(Text(",a").split(","), (V{"", "a"}));
  EXPECT_EQ(Text("a,b,").split(","), (V{"a", "b"}));
  EXPECT_EQ(Text("a; b;c").split("; "), (V{"a", "b;c"}));
  EXPECT_EQ(Text("aXb").split("x"), V{"aXb"});  // matched byte for byte
  EXPECT_EQ((Text("a") + kBackslashTail + "\\b").split("\\"), (V{Text("a") + kBackslashTail, "b"}));
  // 😀 is 94 39 FC 36 in GB 18030; a separator equal to its second half is not found inside it.
  EXPECT_EQ(Text("a\x94\x39\xFC\x36\xFC\x36"
                 "b")
                .split("\xFC\x36"),
            (V{"a\x94\x39\xFC\x36", "b"}));
}

TEST(TextReplace, ReplacesLeftToRightWithoutRescanning) {
  EXPECT_EQ(Text("aaa").replaced("a", "aa"), Text("aaaaaa"));
  EXPECT_EQ(Text("abab").replaced("ab", "b"), Text("bb"));
  EXPECT_EQ(Text("a-b-c").replaced("-", "+", 1), Text("a+b-c"));
  EXPECT_EQ(Text("a-b-c").replaced("-", ""), Text("abc"));
  EXPECT_EQ(Text("abc").replaced("", "x"), Text("abc"));
  EXPECT_EQ((kBackslashTail + "\\").replaced("\\", "/"), kBackslashTail + "/");
  EXPECT_EQ(Text("x\r\ny\r\n").replaced("\r\n", ""), Text("xy"));
}

TEST(TextTrim, RemovesSpacesAndFullWidthSpacesOnly) {
  EXPECT_EQ(Text("  a b  ").trimmed(), Text("a b"));
  EXPECT_EQ(Text("\xA1\xA1 a\xA1\xA1").trimmed(), Text("a"));
  EXPECT_EQ(Text("\ta\r\n").trimmed(), Text("\ta\r\n"));
  EXPECT_EQ(Text("   ").trimmed(), Text());
  // A1 A1 at the end that is the tail of another character stays: "\xB0\xA1" + "\xA1".
  EXPECT_EQ(Text("\xB0\xA1\xA1").trimmed(), Text("\xB0\xA1\xA1"));
}

TEST(TextCase, FoldsAsciiLettersOnly) {
  EXPECT_EQ(Text("aZ\xC1\xE1-").toUpper(), Text("AZ\xC1\xE1-"));
  EXPECT_EQ(Text("Az\xC1\xC1").toLower(), Text("az\xC1\xC1"));
}

TEST(TextInteger, ReadsLeadingDigits) {
  const struct {
    const char* text;
    long long value;
  } cases[] = {
      {"42", 42},
      {"  -17abc", -17},
      {"+8", 8},
      {"\t 5", 5},
      {"abc", 0},
      {"", 0},
      {"\xA1\xA1\xA3\xB1\xA3\xB2", 12},  // full-width space, full-width 1 and 2
      {"3\xA3\xB4"
       "5",
       345},
      {"99999999999999999999", std::numeric_limits<long long>::max()},
      {"-99999999999999999999", std::numeric_limits<long long>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.text).toInteger(), c.value) << c.text;
  EXPECT_EQ(truncateToInteger(-2.9), -2);
  EXPECT_EQ(truncateToInteger(2.9), 2);
  EXPECT_EQ(truncateToInteger(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace idr::test
