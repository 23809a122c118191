#include "text/encodings.h"

#include <gtest/gtest.h>

namespace idr::test {
namespace {

const Text kZhangSan = "\xD5\xC5\xC8\xFD";  // 张三 in code page 936
const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";

Bytes bytes(std::string_view s) {
  return Bytes(std::string(s));
}

TEST(Utf16, ConvertsWithTerminatorBothWays) {
  EXPECT_EQ(textToUtf16(kZhangSan), bytes(std::string_view("\x20\x5F\x09\x4E\0\0", 6)));
  EXPECT_EQ(textToUtf16("A"), bytes(std::string_view("A\0\0\0", 4)));
  EXPECT_TRUE(textToUtf16("").empty());
  EXPECT_EQ(utf16ToText(textToUtf16(kZhangSan)), kZhangSan);
  EXPECT_TRUE(utf16ToBytes(bytes(std::string_view("\0\0A\0", 4)), kCodePage936).empty());
  // Conversion stops at the first zero byte / unit.
  EXPECT_EQ(bytesToUtf16(bytes(std::string_view("A\0B", 3)), kCodePage936),
            bytes(std::string_view("A\0\0\0", 4)));
  EXPECT_EQ(utf16ToBytes(bytes(std::string_view("A\0\0\0B\0", 6)), kCodePage936), bytes("A"));
}

TEST(Utf16, ReplacesWhatCannotBeConverted) {
  // U+D55C (Hangul) has no 936 form (a text holds it); a lone surrogate is no character at all.
  const Bytes hangul =
      bytes(std::string_view("\x5C\xD5"
                             "A\0",
                             4));
  EXPECT_EQ(utf16ToBytes(hangul, kCodePage936), bytes("?A"));
  EXPECT_EQ(textToUtf16(utf16ToText(hangul)), bytes(std::string_view("\x5C\xD5"
                                                                     "A\0\0\0",
                                                                     6)));
  EXPECT_EQ(utf16ToText(bytes(std::string_view("\x00\xD8"
                                               "B\0",
                                               4))),
            Text("?B"));
  EXPECT_EQ(utf16ToBytes(bytes(std::string_view("\x00\xD8", 2)), kCodePageUtf8),
            bytes("\xEF\xBF\xBD"));
  // An odd final byte reads as a unit of its own.
  EXPECT_EQ(utf16ToText(bytes(std::string_view("A\0B", 3))), Text("AB"));
}

TEST(Utf8, RoundTripsChineseAndReplacesBadInput) {
  EXPECT_EQ(textToUtf8(kZhangSan), bytes(kZhangSanUtf8));
  EXPECT_EQ(utf8ToText(bytes(kZhangSanUtf8)), kZhangSan);
  EXPECT_EQ(textToUtf8("abc"), bytes("abc"));
  EXPECT_TRUE(textToUtf8("").empty());
  const struct {
    std::string utf8;
    Text text;
  } cases[] = {
      {"\xC3\xA9", "\xA8\xA6"},                  // é is a GBK character (pinyin)
      {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},  // outside the BMP: four bytes of GB 18030
      {"\xE2\x82\xAC", "\xA2\xE3"},              // €
      {"\xFF"
       "a",
       "?a"},                         // not UTF-8 at all
      {"a\xE5\xBC", "a?"},            // cut short at the end
      {std::string("x\0y", 3), "x"},  // stops at a zero byte
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToText(bytes(c.utf8)), c.text) << c.utf8;
  // A lone lead byte at the end of a text becomes U+FFFD; 0x80 is still the euro sign of 936.
  EXPECT_EQ(textToUtf8("a\xD5"), bytes("a\xEF\xBF\xBD"));
  EXPECT_EQ(textToUtf8("\x80"), bytes("\xE2\x82\xAC"));
}

TEST(Utf8, EveryScriptRoundTripsExactly) {
  // 王䶮 (䶮 is in GB 18030 but not in GBK), Zoë with an emoji, Hangul, Arabic, Devanagari.
  for (const std::string utf8 : {"王䶮", "Zoë😀", "한국", "عربي", "हिन्दी", "a/b c"}) {
    const Text text = utf8ToText(bytes(utf8));
    EXPECT_EQ(textToUtf8(text), bytes(utf8)) << utf8;
    EXPECT_EQ(utf8ToTextExactly(utf8), text) << utf8;
    EXPECT_EQ(textToUtf8Exactly(text), utf8) << utf8;
    EXPECT_EQ(utf16ToText(textToUtf16(text)), text) << utf8;
  }
}

TEST(Utf8, ExactConversionsRefuseWhatIsNotWellFormed) {
  for (const std::string_view bad : {std::string_view("A\xFF"), std::string_view("a\xE5\xBC"),
                                     std::string_view("\xED\xA0\x80"),  // a surrogate
                                     std::string_view("\xC0\xAF"),      // an overlong "/"
                                     std::string_view("a\0b", 3)}) {
    EXPECT_EQ(utf8ToTextExactly(bad), std::nullopt) << Text(bad);
  }
  for (const Text& bad : {Text("a\xD5"), Text("\xFF\xFF"), Text("\x80")})
    EXPECT_EQ(textToUtf8Exactly(bad), std::nullopt) << bad;
}

TEST(Base64, PadsAsRfc4648) {
  const struct {
    std::string in;
    Text out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {std::string("\xFB\xFF\0", 3), "+/8A"}};
  for (const auto& c : cases) EXPECT_EQ(base64Encode(bytes(c.in)), c.out) << c.in;
}

TEST(UrlEncode, KeepsUnreservedAndEncodesTheRest) {
  EXPECT_EQ(urlEncode("Az09'()*-._", Unreserved::keep, PercentBytes::utf8), Text("Az09'()*-._"));
  EXPECT_EQ(urlEncode("a b+/=!~", Unreserved::keep, PercentBytes::utf8),
            Text("a+b%2B%2F%3D%21%7E"));
  EXPECT_EQ(urlEncode(kZhangSan, Unreserved::keep, PercentBytes::utf8), Text("%E5%BC%A0%E4%B8%89"));
  EXPECT_EQ(urlEncode(kZhangSan, Unreserved::keep, PercentBytes::codePage936),
            Text("%D5%C5%C8%FD"));
  EXPECT_EQ(urlEncode("A1 ", Unreserved::encode, PercentBytes::codePage936), Text("%41%31+"));
  EXPECT_EQ(urlEncode("", Unreserved::keep, PercentBytes::utf8), Text());
}

TEST(UrlEncode, LongTextsEncodeEveryByteValueTheSameWay) {
  // Long texts take the sixteen-bytes-at-a-time path; every byte value must come out as the
  // short form gives it.
  std::string all;
  for (int round = 0; round < 3; ++round) {
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    all += "abcdefghijklmnopqrstuvwxyz0123456789";  // runs that stay as they are
  }
  std::string expected;
  for (unsigned char c : all)
    expected += urlEncode(Text(std::string(1, static_cast<char>(c))), Unreserved::keep,
                          PercentBytes::codePage936)
                    .str();
  EXPECT_EQ(urlEncode(Text(all), Unreserved::keep, PercentBytes::codePage936), Text(expected));
}

TEST(UrlDecode, FollowsScanfHexReading) {
  const struct {
    const char* in;
    Text out;
  } cases[] = {
      {"%41%42+C", "AB C"},
      {"%zz", "%zz"},
      {"%4z1",
       "\x04"
       "1"},  // one digit read, the z consumed with it
      {"a%", "a%"},
      {"a%4", "a\x04"},
      {"ab%00cd", "ab"},
      {"%2b", "+"},
      {"% 9x", "\x09x"},  // white space before the digit, as "%x" allows
      {"%-1", "\xFF"},    // a sign, as "%x" allows
      {"%+", "% "},       // a sign without digits reads nothing; the "+" then decodes
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlDecode(c.in, PercentBytes::codePage936), c.out) << c.in;
}

TEST(UrlDecode, FromUtf8GivesCodePage936) {
  EXPECT_EQ(urlDecode(Text(kZhangSanUtf8), PercentBytes::utf8), kZhangSan);
  EXPECT_EQ(urlDecode("%E5%BC%A0%E4%B8%89", PercentBytes::utf8), kZhangSan);
  EXPECT_EQ(textToUtf8(urlDecode("%ED%95%9C", PercentBytes::utf8)), bytes("\xED\x95\x9C"));
  EXPECT_EQ(urlDecode("%FF", PercentBytes::utf8), Text("?"));
}

TEST(RoundTrip, PictureBytesSurviveBase64AndUrlEncoding) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const Text encoded = urlEncode(base64Encode(bytes(all)), Unreserved::keep, PercentBytes::utf8);
  EXPECT_EQ(encoded.find("+"), -1);
  EXPECT_EQ(encoded.find("/"), -1);
  EXPECT_EQ(urlDecode(encoded, PercentBytes::codePage936), base64Encode(bytes(all)));
}

}  // namespace
}  // namespace idr::test
