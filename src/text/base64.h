#pragma once

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Standard Base64 with padding, no line breaks.
Text base64Encode(const Bytes& data);

}  // namespace idr
