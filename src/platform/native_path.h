#pragma once

#include <optional>
#include <string>

#include "text/text.h"

namespace idr {

// Paths travel through the system as texts (GB 18030); the file system wants its own encoding
// (UTF-8; on Windows the file calls take UTF-8 to UTF-16 themselves). These convert at the
// boundary, exactly: a path that does not survive the conversion byte for byte is refused rather
// than turned into another path.

// The file system's form of a path; empty (which names no file) when the text is not well formed.
std::string nativePath(const Text& path);

// The text of a name or path from the file system; nothing when it is not UTF-8 (Linux allows
// any bytes), so it cannot be confused with a name that is.
std::optional<Text> textFromNativeName(const std::string& name);

// The text of a path known to be UTF-8 (arguments, folders the program made); a byte that is
// not becomes "?", so anything that names files from the disk uses textFromNativeName.
Text textFromNativePath(const std::string& path);

// For messages only: the name as a text, each byte that is not part of a character as \xNN.
Text shownNativeName(const std::string& name);

// A native path as the C library's narrow file calls (fopen, open) of another library take it:
// the same on Linux; on Windows in the process's ANSI code page, which is UTF-8 where the program's
// manifest has its way (Windows 10 1903 and later). Nothing when that code page lacks one of the
// path's characters, rather than a path to another file.
std::optional<std::string> narrowLibraryPath(const std::string& native);

// The separator between folder and file names on this platform.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The same separator as a text, for joining and splitting paths.
inline const Text& pathSeparatorText() {
  static const Text separator(std::string(1, kPathSeparator));
  return separator;
}

// The last name of a path joined with this platform's separator, found character by character:
// the file or folder itself; the whole text when it holds no separator.
Text nameOf(const Text& path);

}  // namespace idr
