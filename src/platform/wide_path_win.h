#pragma once

#include <string>

#include "text/text.h"

namespace idr {

// The Windows file calls take UTF-16 paths: these convert at that boundary only, from the 936
// texts the system passes around, or from the UTF-8 "native" paths of DirectoryReader and
// nativePath(). A path too long for the ordinary calls gets the "\\?\" form, which lifts the
// 260-character limit (the path is made absolute and normalised first, since that form skips
// the system's own normalisation).
std::wstring widePath(const Text& path);
std::wstring widePathFromUtf8(const std::string& utf8);

// A UTF-16 name or path as UTF-8.
std::string utf8FromWide(const std::wstring& wide);

}  // namespace idr
