#pragma once

#include <initializer_list>

#include "text/text.h"

namespace idr {

// A caption with its places %1 to %9 filled in order from `values`; a value's own "%1" stays.
Text filled(const Text& caption, std::initializer_list<Text> values);

}  // namespace idr
