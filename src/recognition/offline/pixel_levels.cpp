#include "recognition/offline/pixel_levels.h"

#include <array>
#include <cstdint>

namespace idr::offline {

int levelAtRank(const cv::Mat& levels, std::size_t rank) {
  CV_Assert(levels.type() == CV_8UC1 && rank < levels.total());
  std::array<std::size_t, 256> counts{};
  for (int y = 0; y < levels.rows; ++y) {
    const std::uint8_t* row = levels.ptr<std::uint8_t>(y);
    for (int x = 0; x < levels.cols; ++x) ++counts[row[x]];
  }
  std::size_t upToLevel = 0;
  for (int level = 0; level < 256; ++level) {
    upToLevel += counts[level];
    if (upToLevel > rank) return level;
  }
  return 255;  // not reached: the counts add up to more than any rank
}

}  // namespace idr::offline
