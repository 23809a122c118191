#include "recognition/person_name.h"

#include <string>

#include <gtest/gtest.h>

namespace idr::test {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

// What may become part of a portrait's file name: letters of any script and the middle dot;
// everything a hostile or broken reply could smuggle into a path is refused.
TEST(PersonName, OnlyLettersAndTheMiddleDotMakeAName) {
  const struct {
    std::string utf8;
    NameCheck expected;
  } cases[] = {
      {"张三", NameCheck::ok},
      {"欧阳娜娜", NameCheck::ok},
      {"阿依古丽·买买提", NameCheck::ok},
      {"王䶮", NameCheck::ok},                // outside GBK, inside GB 18030
      {"叶\xF0\xAB\x96\xAF", NameCheck::ok},  // a supplementary-plane ideograph
      {"Zoë", NameCheck::ok},
      {repeated("张", 30), NameCheck::ok},
      {repeated("张", 31), NameCheck::tooLong},
      {"", NameCheck::empty},
      {"   ", NameCheck::empty},
      {"\xE3\x80\x80", NameCheck::empty},  // a full-width space
      {".", NameCheck::notALetter},
      {"..", NameCheck::notALetter},
      {"-", NameCheck::notALetter},
      {"-rf", NameCheck::notALetter},
      {"·", NameCheck::notALetter},
      {"1.5e+300", NameCheck::notALetter},
      {"张 三", NameCheck::notALetter},
      {"../张三", NameCheck::notALetter},
      {"张/三", NameCheck::notALetter},
      {"张\\三", NameCheck::notALetter},
      {"张\x01三", NameCheck::controlCharacter},
      {"张三\r\n", NameCheck::controlCharacter},
      {"张\xE2\x80\xAE三", NameCheck::controlCharacter},  // right-to-left override
      {"张\xE5\xBC", NameCheck::notText},                 // cut inside a character
      {"\xC0\xAF", NameCheck::notText},                   // an overlong "/"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkPersonNameUtf8(c.utf8), c.expected) << c.utf8;
  }
}

}  // namespace
}  // namespace idr::test
