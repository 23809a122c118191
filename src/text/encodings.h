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

// Whether percent-encoding leaves the unreserved characters (letters, digits, ' ( ) * - . _)
// as they are or encodes every byte. A space always becomes "+".
enum class Unreserved { keep, encode };
// The bytes a percent-encoded text stands for: UTF-8, or the 936 bytes themselves.
enum class PercentBytes { utf8, codePage936 };

Text urlEncode(const Text& text, Unreserved unreserved, PercentBytes bytes);
Text urlDecode(const Text& text, PercentBytes bytes);

// A 936 text from UTF-8 (source-code literals, command-line arguments, file-system names).
inline Text textFromUtf8(std::string_view utf8) {
  return utf8ToText(Bytes(std::string(utf8)));
}

}  // namespace idr
