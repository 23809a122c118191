// The reader of BMP files, on any bytes.
#include <cstddef>
#include <cstdint>

#include "picture_fuzz_sink.h"
#include "picture/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  idr::CheckingSink sink;
  if (idr::decodeBmp({data, size}, sink)) sink.checkComplete();
  return 0;
}
