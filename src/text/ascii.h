#pragma once

namespace idr {

// Upper-case hexadecimal digits, as percent-encoding and escapes write them.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// ASCII letter case only: a byte of a two-byte 936 character is never a letter to these.
constexpr char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace idr
