#pragma once

#include "picture/picture_bytes.h"
#include "picture/row_sink.h"

namespace idr {

// Decodes a PNG of any colour type and depth into `sink`. Transparent parts are laid over
// white, as on a blank page. False for corrupt or truncated data.
bool decodePng(ByteView data, RowSink& sink);

}  // namespace idr
