#include "recognition/person_name.h"

#include <cstdint>
#include <optional>

#include "text/encodings.h"

namespace idr {
namespace {

constexpr int kLongestName = 30;

// Reads one UTF-8 sequence; nothing for bytes that are no shortest-form scalar value.
std::optional<char32_t> nextCodePoint(std::string_view utf8, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[i]); };
  const std::uint8_t lead = byte(at);
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (utf8.size() - at <= static_cast<std::size_t>(extra)) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  at += extra + 1;
  return value;
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool isNameDot(char32_t c) {
  return c == 0x00B7 || c == 0x30FB || c == 0x2022;
}

// Letters of the scripts that names on the card are written in: Han ideographs of every block,
// Latin, Greek, Cyrillic, and the scripts of the country's minorities (Tibetan, Mongolian,
// Arabic script for Uyghur and Kazakh, Yi, Tai Le, Hangul).
bool isLetter(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kLetters[] = {
      {U'A', U'Z'},       {U'a', U'z'},       {0x00C0, 0x00D6},   {0x00D8, 0x00F6},
      {0x00F8, 0x024F},   {0x0370, 0x03FF},   {0x0400, 0x04FF},   {0x0620, 0x064A},
      {0x066E, 0x06D3},   {0x06D5, 0x06D5},   {0x06E5, 0x06E6},   {0x06EE, 0x06FF},
      {0x0F00, 0x0F00},   {0x0F40, 0x0FBC},   {0x1100, 0x11FF},   {0x1820, 0x18AA},
      {0x1950, 0x1974},   {0x1E00, 0x1EFF},   {0x3005, 0x3007},   {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA48C},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
      {0x20000, 0x2A6DF}, {0x2A700, 0x2EBEF}, {0x2F800, 0x2FA1F}, {0x30000, 0x323AF},
  };
  for (const Range& range : kLetters) {
    if (c >= range.first && c <= range.last) return c != 0x00D7 && c != 0x00F7;
  }
  return false;
}

}  // namespace

NameCheck checkPersonNameUtf8(std::string_view utf8) {
  int characters = 0;
  int letters = 0;
  int spaces = 0;
  bool other = false;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = nextCodePoint(utf8, at);
    if (!c) return NameCheck::notText;
    if (isControl(*c)) return NameCheck::controlCharacter;
    ++characters;
    if (isLetter(*c)) {
      ++letters;
    } else if (*c == U' ' || *c == 0x3000) {
      ++spaces;
    } else if (!isNameDot(*c)) {
      other = true;
    }
  }
  if (characters == spaces) return NameCheck::empty;
  // A dot joins letters; a space, a digit or any sign has no place in a file name of a person.
  if (other || spaces > 0 || letters == 0) return NameCheck::notALetter;
  if (characters > kLongestName) return NameCheck::tooLong;
  return NameCheck::ok;
}

NameCheck checkPersonName(const Text& name) {
  const Bytes utf8 = textToUtf8(name);
  return checkPersonNameUtf8(utf8.view());
}

}  // namespace idr
