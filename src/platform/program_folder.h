#pragma once

#include "text/text.h"

namespace idr {

// The folder that holds the program file, without a trailing separator (worked out once); empty
// when it cannot be told or its name is not a text.
Text programFolder();

// Makes programFolder() the process's current directory; false when that fails.
bool enterProgramFolder();

}  // namespace idr
