#pragma once

#include "picture/picture_bytes.h"
#include "picture/row_sink.h"

namespace idr {

// Decodes the first picture of an icon or cursor file (a bitmap with its transparency mask, or
// an embedded PNG). Transparent parts are white. False for corrupt or truncated data.
bool decodeIcon(ByteView file, RowSink& sink);

}  // namespace idr
