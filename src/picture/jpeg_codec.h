#pragma once

#include "picture/picture_bytes.h"
#include "picture/resample.h"
#include "picture/row_sink.h"
#include "text/bytes.h"

namespace idr {

// Decodes a JPEG into `sink`. Where the picture is larger than `wantedWidth` x `wantedHeight`,
// libjpeg's DCT scaling hands over a reduced picture (1/8 to 8/8) that is still at least that
// large in each direction it can be, so the final stretch works from enough detail at a
// fraction of the cost. Grey and CMYK pictures arrive as RGB. False for corrupt or truncated
// data, for progressive pictures with an absurd number of scans, and for pictures whose
// decoding would need more than kMaxJpegDecoderBytes (then `tooMuchMemory`, when given, is set).
bool decodeJpeg(ByteView data, RowSink& sink, int wantedWidth, int wantedHeight,
                bool* tooMuchMemory = nullptr);

// Baseline JPEG of an RGB picture: libjpeg's defaults, then optimised Huffman tables, no
// smoothing and the given quality with baseline-compatible tables. Empty on failure.
Bytes encodeJpeg(const RgbImage& image, int quality);

}  // namespace idr
