#pragma once

#include "picture/picture_bytes.h"
#include "picture/picture_format.h"
#include "picture/picture_verdict.h"
#include "picture/row_sink.h"

namespace idr {

// The size a picture's header claims, checked against the limits before any pixel is decoded:
// a known format, a readable header, at most kMaxPicturePixels and kMaxPictureSide.
PictureVerdict checkPictureHeader(ByteView data, PictureSize* size = nullptr);

// Decodes any picture the readers know into `sink` after checkPictureHeader. A JPEG arrives
// reduced by libjpeg's DCT scaling where it is larger than the wanted size (see decodeJpeg).
PictureVerdict decodePicture(ByteView data, RowSink& sink, int wantedWidth, int wantedHeight);

// Takes every row and keeps nothing: decoding into it proves the data whole.
class DiscardingSink final : public RowSink {
 public:
  bool start(int, int) override { return true; }
  void putRow(int, const std::uint8_t*) override {}
};

// Whether the bytes decode as a whole picture of a format the readers know: the header and every
// row, at the smallest scale the format allows (a JPEG at an eighth).
PictureVerdict checkPictureDecodes(ByteView data);

}  // namespace idr
