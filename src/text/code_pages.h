#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Code pages as the conversions name them. A Text is GB 18030 (54936): every GBK (936) byte
// sequence means the same in it, and it reaches all of Unicode, so any name round-trips.
inline constexpr int kCodePage936 = 936;
inline constexpr int kCodePageGb18030 = 54936;
inline constexpr int kCodePageText = kCodePageGb18030;
inline constexpr int kCodePageUtf8 = 65001;

// UTF-16 values are Bytes of little-endian 16-bit units. Invalid input is replaced, never
// refused; a character the target code page cannot hold (a Hangul syllable in 936, a lone
// surrogate anywhere) becomes "?".
Bytes textToUtf16(const Text& text);                   // with the terminating zero unit
Bytes bytesToUtf16(const Bytes& data, int codePage);   // with the terminating zero unit
Bytes utf16ToBytes(const Bytes& utf16, int codePage);  // without terminator
Text utf16ToText(const Bytes& utf16);
Bytes textToUtf8(const Text& text);  // without terminator
Text utf8ToText(const Bytes& utf8);

// Exact conversions for names that must not change on the way (paths): nothing when the input
// is not well formed, instead of a replacement that could name another file.
std::optional<std::string> textToUtf8Exactly(const Text& text);
std::optional<Text> utf8ToTextExactly(std::string_view utf8);

// A text from UTF-8 (source-code literals, command-line arguments, file-system names).
inline Text textFromUtf8(std::string_view utf8) {
  return utf8ToText(Bytes(std::string(utf8)));
}

}  // namespace idr
