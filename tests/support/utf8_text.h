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
inline Text textPath(const std::filesystem::path& path) {
  return gbk(path.string());
}

}  // namespace idr::test
