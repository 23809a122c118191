#pragma once

#include <cstddef>

#include <opencv2/core.hpp>

namespace idr::offline {

// The level of the pixel at `rank` (0: the darkest) once an 8-bit single-channel picture's pixels
// are in ascending order: a percentile of the picture, counted in one pass instead of sorted.
int levelAtRank(const cv::Mat& levels, std::size_t rank);

}  // namespace idr::offline
