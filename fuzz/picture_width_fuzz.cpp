// pictureWidth takes any bytes: picture data of any format, or bytes that spell a path.
#include <cstddef>
#include <cstdint>

#include "picture/picture.h"
#include "picture/picture_format.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const idr::Bytes bytes(data, size);
  const int width = idr::pictureWidth(bytes);
  if (width < 0) __builtin_trap();
  // Data that does not name a file is measured from its own header.
  if (!idr::fileExists(idr::Text(bytes)) && width != idr::headerWidth({data, size})) {
    __builtin_trap();
  }
  return 0;
}
