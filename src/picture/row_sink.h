#pragma once

#include <cstdint>

namespace idr {

// Where the picture readers deliver their pixels: one call to start with the picture's size,
// then every row once, as 8-bit RGB triples, in any order (bottom-up bitmaps arrive last row
// first).
class RowSink {
 public:
  virtual ~RowSink() = default;
  // False refuses the picture (too large, out of memory); the reader then stops.
  virtual bool start(int width, int height) = 0;
  virtual void putRow(int y, const std::uint8_t* rgb) = 0;
};

}  // namespace idr
