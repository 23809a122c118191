#pragma once

#include "picture/picture_bytes.h"
#include "picture/row_sink.h"

namespace idr {

// Decodes the first frame of a GIF onto its logical screen, the size the header gives. Parts
// of the screen the frame leaves open, and its transparent pixels, are white. False for corrupt
// or truncated data.
bool decodeGif(ByteView data, RowSink& sink);

}  // namespace idr
