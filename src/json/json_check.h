#pragma once

#include "text/text.h"

namespace idr {

// True when the text is one JSON object and nothing else (white space around it allowed), read
// as a text (GB 18030): a two-byte character inside a string is one character even when its second
// byte is a quote or a backslash. Replies are checked with this before they reach the script
// engine, which would otherwise run whatever the reply holds.
bool isJsonObjectText(const Text& text);

}  // namespace idr
