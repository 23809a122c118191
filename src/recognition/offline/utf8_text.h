#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace idr::offline {

// Code points of a UTF-8 string such as the recogniser's own characters; empty when the string
// ends inside a character.
std::vector<char32_t> codePoints(std::string_view utf8);

std::string toUtf8(char32_t cp);
std::string toUtf8(const std::vector<char32_t>& cps);

}  // namespace idr::offline
