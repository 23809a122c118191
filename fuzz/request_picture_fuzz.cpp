// The request picture on any bytes: never a crash, never an unbounded allocation (the
// limits refuse first), and what it hands back is either the input itself or a JPEG within
// the service's limits.
#include <cstddef>
#include <cstdint>

#include "picture/picture_format.h"
#include "recognition/cloud/request_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const idr::Bytes original(data, size);
  const idr::RequestPicture picture = idr::requestPicture(original);
  if (!picture.verdict.ok()) {
    if (!picture.bytes.empty() || picture.verdict.reason.empty()) __builtin_trap();
    return 0;
  }
  if (!picture.reencoded && picture.bytes != original) __builtin_trap();
  const idr::ByteView sent{picture.bytes.bytes(), picture.bytes.size()};
  if (picture.reencoded && idr::detectPictureFormat(sent) != idr::PictureFormat::jpeg)
    __builtin_trap();
  if (idr::serviceFormSize(sent) > idr::kServiceFormBytes ||
      picture.width < idr::kServiceShortestSide || picture.height < idr::kServiceShortestSide ||
      picture.width > idr::kServiceLongestSide || picture.height > idr::kServiceLongestSide) {
    __builtin_trap();
  }
  return 0;
}
