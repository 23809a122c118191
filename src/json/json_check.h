#pragma once

#include "text/text.h"

namespace idr {

// True when the text is one JSON object and nothing else (white space around it allowed), read
// as a text (GB 18030): a two-byte character inside a string is one character even when its second
// byte is a quote or a backslash. Replies are checked with this before they reach the script
// engine, which would otherwise run whatever the reply holds.
// Also false when an object names a member twice (however its name is spelt: "\u59d3\u540d" is
// 姓名): the engine would keep the last copy, and which one the service meant cannot be told.
bool isJsonObjectText(const Text& text);

// What isJsonObjectText decides, with the reason of a refusal.
enum class JsonShape { object, notAnObject, duplicateMember };
JsonShape jsonObjectShape(const Text& text);

}  // namespace idr
