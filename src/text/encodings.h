#pragma once

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Code pages as the conversions name them.
inline constexpr int kCodePage936 = 936;
inline constexpr int kCodePageUtf8 = 65001;

// UTF-16 values are Bytes of little-endian 16-bit units. Invalid input is replaced, never
// refused; a character the target code page cannot hold becomes "?".
Bytes textToUtf16(const Text& text);                   // with the terminating zero unit
Bytes bytesToUtf16(const Bytes& data, int codePage);   // with the terminating zero unit
Bytes utf16ToBytes(const Bytes& utf16, int codePage);  // without terminator
Text utf16ToText(const Bytes& utf16);
Bytes textToUtf8(const Text& text);  // without terminator
Text utf8ToText(const Bytes& utf8);

Text base64Encode(const Bytes& data);
Text urlEncode(const Text& text, bool keepUnreserved, bool asUtf8);
Text urlDecode(const Text& text, bool fromUtf8);

// A 936 text from UTF-8 (source-code literals, command-line arguments, file-system names).
inline Text textFromUtf8(std::string_view utf8) {
  return utf8ToText(Bytes(std::string(utf8)));
}

}  // namespace idr
