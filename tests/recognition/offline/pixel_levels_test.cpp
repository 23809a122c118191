#include "recognition/offline/pixel_levels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace idr::test {
namespace {

// The level the sorted pixels hold at `rank`, the plain way.
int sortedLevelAt(const cv::Mat& levels, std::size_t rank) {
  cv::Mat sorted = levels.clone().reshape(1, 1);
  cv::sort(sorted, sorted, cv::SORT_ASCENDING);
  return sorted.at<std::uint8_t>(0, static_cast<int>(rank));
}

// Every rank of a noisy picture, of a flat one with a few dark pixels, and of a part cut out of a
// larger picture (its rows do not follow each other in memory) gives the sorted pixels' level.
TEST(PixelLevels, LevelAtRankIsTheSortedPixelsLevel) {
  cv::Mat noisy(9, 13, CV_8UC1);
  cv::RNG(5).fill(noisy, cv::RNG::UNIFORM, 0, 256);
  cv::Mat flat(6, 7, CV_8UC1, cv::Scalar(200));
  flat(cv::Rect(1, 1, 2, 2)).setTo(30);
  cv::Mat large(20, 30, CV_8UC1);
  cv::RNG(9).fill(large, cv::RNG::UNIFORM, 0, 256);
  const cv::Mat part = large(cv::Rect(3, 4, 11, 7));
  ASSERT_FALSE(part.isContinuous());

  for (const cv::Mat& levels : std::vector<cv::Mat>{noisy, flat, part}) {
    for (std::size_t rank = 0; rank < levels.total(); ++rank) {
      EXPECT_EQ(offline::levelAtRank(levels, rank), sortedLevelAt(levels, rank)) << rank;
    }
  }
}

}  // namespace
}  // namespace idr::test
