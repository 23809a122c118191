#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "recognition/offline/text_line_model.h"

namespace idr::offline {

// The 56 ethnic groups as the card prints them (汉, 蒙古, 维吾尔, ...): the read of the 民族 field
// when it is one of them exactly and every character is sure, otherwise nothing.
std::optional<std::string> ethnicGroupOf(const RecognisedLine& line);

// True for words that can stand in the name's place without being a name: a label of the card
// (姓名 性别 民族 出生 住址 公民身份号码) or part of one, 男 or 女, or an ethnic group's name alone
// (with or without 族), anything with a whole label in it, or anything that begins with a
// character of the name's label (姓 or 名: what a crop a little to the left takes in). Takes
// UTF-8.
bool isCardWord(std::string_view utf8);

// The least probability a character of an accepted field may have (the name has its own gate).
inline constexpr float kMinFieldConfidence = 0.90f;

// The printed birth date ("1949年12月31日", with or without the 年月日 between) as "19491231"
// when every digit was read with at least `minConfidence` and it is a date; otherwise nothing.
std::optional<std::string> birthDateOf(const RecognisedLine& line,
                                       float minConfidence = kMinFieldConfidence);

// One line of the address, when the recogniser was sure of every character and the characters
// are those an address is written in (Han, digits, Latin letters, a few marks); otherwise
// nothing.
std::optional<std::string> addressLineOf(const RecognisedLine& line);

// The address's first line without the label 住址 (or its last character) that a crop a little
// to the left takes in: no address begins with 址.
std::string withoutAddressLabel(std::string firstLine);

}  // namespace idr::offline
