#pragma once

#include <cstddef>

#include "picture/picture_bytes.h"
#include "picture/picture_verdict.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// What the OCR service accepts as the picture of an identity-card request.
// Its documented limits have changed over time (8192 px and 8 MB now, 4096 px and 4 MB
// before). The longest side keeps to the older 4096 px: a card needs nowhere near that much
// detail, and a picture within both limits is never refused whichever the account meets. The
// form size takes "8 MB" as 8,000,000 bytes, the smaller of its two readings.
inline constexpr int kServiceShortestSide = 15;
inline constexpr int kServiceLongestSide = 4096;
inline constexpr std::size_t kServiceFormBytes = 8'000'000;
// A picture that has to be made anew gets at most this longest side: plenty for a card, and
// it keeps the memory for the resampling to some 50 MB.
inline constexpr int kRequestPictureLongestSide = 2048;
inline constexpr int kRequestPictureQuality = 85;

// The size of a picture in the request's form: its Base64 text with "+", "/" and "="
// percent-encoded (three bytes each), as the recognition sends it.
std::size_t serviceFormSize(ByteView picture);

// The picture to send for an identity-card request.
struct RequestPicture {
  Bytes bytes;  // the original bytes, or a JPEG made from them
  int width = 0;
  int height = 0;
  bool reencoded = false;
  PictureVerdict verdict;  // when not ok, `bytes` is empty
};

// The original bytes, untouched, when they already suit the service: JPEG, PNG or BMP that is
// whole (checkPictureIsWhole: its markers for JPEG and PNG, a decode for BMP), sides between
// kServiceShortestSide and kServiceLongestSide, form size within kServiceFormBytes. Otherwise a
// JPEG made in memory with the same proportions, its longest side at most
// kRequestPictureLongestSide, smaller again until its form fits, and turned upright as the EXIF
// orientation of the original asks (the new JPEG has no EXIF block, so it must show what the
// original shows). Refused with a verdict when the picture is over the limits, cannot be decoded,
// or has a side that would end up shorter than kServiceShortestSide. Nothing is ever written to a
// file.
RequestPicture requestPicture(const Bytes& original);

}  // namespace idr
