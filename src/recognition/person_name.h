#pragma once

#include <string_view>

#include "text/text.h"

namespace idr {

// Whether a name read from a card can become part of a file name.
enum class NameCheck {
  ok,
  empty,       // nothing but spaces
  tooLong,     // more than 30 characters
  notALetter,  // a character that is no letter (punctuation, digits, path characters...)
  controlCharacter,
  notText,  // bytes that are no valid UTF-8 (a name cut in the middle of a character)
};

// A name is 1 to 30 characters, each a letter of any script or the middle dot "·" that joins
// the parts of transliterated minority names (U+00B7, and the look-alikes U+30FB and U+2022
// that readers return for it).
NameCheck checkPersonNameUtf8(std::string_view utf8);
NameCheck checkPersonName(const Text& name);

}  // namespace idr
