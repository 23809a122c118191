#pragma once

#include <cstdint>

#include "text/text.h"

namespace idr {

// What the script engine reported about its last error. A fresh record is all zeros and empty
// texts; fields the engine does not know stay that way.
struct ScriptErrorInfo {
  std::int32_t number = 0;  // the engine's error code (0: no error)
  Text source;              // the kind of error, such as "SyntaxError"
  Text description;         // the error message
  Text helpFile;
  std::int32_t helpContext = 0;
  Text text;  // the source line of the error, where the engine names a line
  std::int32_t line = 0;
  std::int32_t column = 0;
};

}  // namespace idr
