#pragma once

#include <cstdint>
#include <vector>

#include "picture/row_sink.h"

namespace idr {

// Checks what a reader hands over: one start, rows inside the picture, each once, every byte
// of a row readable (the sanitizers see a short row). Large pictures are refused to keep runs
// fast, as the real sink refuses oversized ones.
class CheckingSink final : public RowSink {
 public:
  bool start(int width, int height) override {
    if (started_ || width <= 0 || height <= 0) __builtin_trap();
    if (static_cast<std::int64_t>(width) * height > (std::int64_t{1} << 22)) return false;
    started_ = true;
    width_ = width;
    seen_.assign(static_cast<std::size_t>(height), false);
    return true;
  }
  void putRow(int y, const std::uint8_t* rgb) override {
    if (!started_ || y < 0 || y >= static_cast<int>(seen_.size()) || seen_[y]) __builtin_trap();
    seen_[y] = true;
    unsigned sum = 0;
    for (int i = 0; i < width_ * 3; ++i) sum += rgb[i];
    checksum_ += sum;
  }
  // After a reader reported success, every row must have arrived.
  void checkComplete() const {
    for (bool row : seen_) {
      if (!row) __builtin_trap();
    }
  }

 private:
  bool started_ = false;
  int width_ = 0;
  std::vector<bool> seen_;
  volatile unsigned checksum_ = 0;
};

}  // namespace idr
