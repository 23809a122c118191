// The reader of icon and cursor files (bitmap and PNG entries), on any bytes.
#include <cstddef>
#include <cstdint>

#include "picture/ico_reader.h"
#include "picture_fuzz_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  idr::CheckingSink sink;
  if (idr::decodeIcon({data, size}, sink)) sink.checkComplete();
  return 0;
}
