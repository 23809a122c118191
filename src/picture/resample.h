#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/row_sink.h"

namespace idr {

// An 8-bit RGB picture, rows top to bottom, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3
};

// Stretches a picture to a fixed size while its rows arrive, so the full-size picture never
// has to be held in memory. Each axis is resampled on its own: area averaging where it
// shrinks, linear interpolation where it grows.
class AreaResampler final : public RowSink {
 public:
  AreaResampler(int targetWidth, int targetHeight);

  bool start(int width, int height) override;
  void putRow(int y, const std::uint8_t* rgb) override;

  // The stretched picture once every source row has arrived; nothing otherwise.
  std::optional<RgbImage> result() const;

 private:
  struct Tap {
    int index;  // source index for columns, target row for rows
    float weight;
  };
  struct Taps {
    std::vector<std::uint32_t> begin;  // taps of entry i are [begin[i], begin[i + 1])
    std::vector<Tap> taps;
  };

  static Taps columnTaps(int source, int target);

  int targetWidth_;
  int targetHeight_;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  Taps columns_;             // per target column: the source columns it takes from
  Taps rows_;                // per source row: the target rows it adds to
  std::vector<float> line_;  // one source row resampled to the target width
  std::vector<float> sums_;  // the target picture being accumulated
  std::vector<bool> rowSeen_;
  int rowsSeen_ = 0;
};

}  // namespace idr
