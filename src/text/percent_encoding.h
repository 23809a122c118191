#pragma once

#include "text/text.h"

namespace idr {

// Whether percent-encoding leaves the unreserved characters (letters, digits, ' ( ) * - . _)
// as they are or encodes every byte. A space always becomes "+".
enum class Unreserved { keep, encode };
// The bytes a percent-encoded text stands for: UTF-8, or the 936 bytes themselves.
enum class PercentBytes { utf8, codePage936 };

Text urlEncode(const Text& text, Unreserved unreserved, PercentBytes bytes);
Text urlDecode(const Text& text, PercentBytes bytes);

}  // namespace idr
