#pragma once

#include "picture/picture_bytes.h"
#include "picture/row_sink.h"

namespace idr {

// Decodes a PCX picture into `sink`: black and white, 2 to 16 colours (packed or in planes),
// 256 colours with the palette at the end of the file, and 24-bit colour in three planes (a
// fourth plane, alpha, is ignored). Run-length encoded or plain. False for corrupt or truncated
// data.
bool decodePcx(ByteView file, RowSink& sink);

}  // namespace idr
