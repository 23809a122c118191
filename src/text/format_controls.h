#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace idr {

// Invisible characters that change how the text around them is shown: bidi embeddings,
// overrides and isolates (U+202E turns "gpj.exe" round), zero-width characters, the byte-order
// mark and other format characters. Text from a reply or a file name may hold them to make a
// line say something it does not.
bool isFormatControl(char32_t codePoint);

// The UTF-8 text with each format control written as "\u" and four hexadecimal digits
// ("\u202E"); everything else as it was.
std::string formatControlsShownUtf8(std::string_view utf8);

// The same for a text.
Text formatControlsShown(const Text& text);

}  // namespace idr
