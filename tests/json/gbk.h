#pragma once

#include "text/encodings.h"
#include "text/text.h"

namespace idr::testing {

// Test sources are UTF-8; the class takes and gives code page 936.
inline Text gbk(const char* utf8) {
  return utf8ToText(Bytes(utf8));
}

}  // namespace idr::testing
