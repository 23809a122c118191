/*
 * Converts between UTF-8 strings and lists of code points. codePoints takes each sequence's length
 * from its lead byte and appends six bits from each byte after it; toUtf8 writes one to four
 * bytes, chosen by the code point's range.
 */
#include "recognition/offline/utf8_text.h"

namespace idr::offline {

std::vector<char32_t> codePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // A lead byte of 0xE4 is at least 0xE0 and below 0xF0, so its sequence is three bytes long.
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut short by the string's end empties the whole result, not only that character.
    if (i + length > s.size()) return {};
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < length; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

std::string toUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // 0x4E2D gives 0xE4, 0xB8, 0xAD.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string toUtf8(const std::vector<char32_t>& cps) {
  std::string out;
  for (const char32_t cp : cps) out += toUtf8(cp);
  return out;
}

}  // namespace idr::offline
