#pragma once

#include <string>

#include "text/text.h"

namespace idr {

// Paths travel through the system as 936 texts; the file system wants its own encoding
// (UTF-8; on Windows the file calls take UTF-8 to UTF-16 themselves). These convert at the
// boundary.
std::string nativePath(const Text& path);
Text textFromNativePath(const std::string& path);

// The separator between folder and file names on this platform.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The same separator as a text, for joining and splitting 936 paths.
inline const Text& pathSeparatorText() {
  static const Text separator(std::string(1, kPathSeparator));
  return separator;
}

}  // namespace idr
