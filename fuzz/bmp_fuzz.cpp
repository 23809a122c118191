// The reader of BMP files, on any bytes.
#include <cstddef>
#include <cstdint>

#include "picture/bmp_reader.h"
#include "picture_fuzz_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  idr::CheckingSink sink;
  if (idr::decodeBmp({data, size}, sink)) sink.checkComplete();
  return 0;
}
