#pragma once

#include <string>
#include <string_view>

namespace idr::offline {

// The recogniser's read of the number line in ASCII, before the number checks: the shapes it
// gives for the check character X (×, the Cyrillic Х and х, the full-width Ｘ and ｘ, x) become
// X, full-width digits become digits, and spaces go. Anything else is kept, so that the checks
// still refuse a read with a letter or a mark where a digit belongs.
std::string asciiNumberRead(std::string_view utf8);

}  // namespace idr::offline
