#pragma once

// Test sources and the file system speak UTF-8; the system's texts are code page 936.

#include <filesystem>
#include <string>

#include "text/encodings.h"
#include "text/text.h"

namespace idr::test {

inline Text gbk(const std::string& utf8) {
  return utf8ToText(Bytes(utf8));
}
inline std::string utf8(const Text& text) {
  return std::string(textToUtf8(text).view());
}
// A path from UTF-8 text and back. On Windows std::filesystem reads and writes narrow strings
// in another encoding (the ANSI code page, or MinGW's C locale), so the way is through char8_t.
inline std::filesystem::path u8Path(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}
inline std::string u8String(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
inline Text textPath(const std::filesystem::path& path) {
  return gbk(u8String(path));
}

}  // namespace idr::test
