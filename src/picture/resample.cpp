/*
 * Resamples a picture to a fixed target size as its rows stream in, one axis after the other.
 * start builds weighted taps for the columns, builds them for the rows and turns them around, then
 * sizes the accumulators. Each putRow resamples its row horizontally into line_, then adds it,
 * weighted, into every target row it feeds in sums_. result rounds the sums into an RgbImage once
 * every source row has come, so rows may arrive in any order. An object takes only one picture,
 * because a second start is refused.
 */
#include "picture/resample.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "picture/picture_bytes.h"

namespace idr {

AreaResampler::AreaResampler(int targetWidth, int targetHeight)
    : targetWidth_(targetWidth), targetHeight_(targetHeight) {
}

// For every target index, the source indices that contribute and their weights (summing to 1).
AreaResampler::Taps AreaResampler::columnTaps(int source, int target) {
  Taps result;
  result.begin.reserve(static_cast<std::size_t>(target) + 1);
  const double scale = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    result.begin.push_back(static_cast<std::uint32_t>(result.taps.size()));
    if (source >= target) {
      // Shrinking: each target pixel averages the source area it covers, partial pixels
      // at its edges counted by their share.
      double from = i * scale;
      double to = (i + 1) * scale;
      // Shrinking 10 to 4 gives scale 2.5. Target 1 covers 2.5 to 5.0, so sources 2, 3 and 4 take
      // shares of 0.5, 1 and 1, which become weights 0.2, 0.4 and 0.4.
      int first = static_cast<int>(std::floor(from));
      int last = std::min(source - 1, static_cast<int>(std::ceil(to)) - 1);
      for (int j = first; j <= last; ++j) {
        double covered = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
        // Shares below 1e-9 are floating-point slivers at an exact edge and are dropped.
        if (covered > 1e-9) result.taps.push_back({j, static_cast<float>(covered / scale)});
      }
    } else {
      // Growing: linear interpolation between the two nearest source pixel centres.
      double centre = (i + 0.5) * scale - 0.5;
      int left = static_cast<int>(std::floor(centre));
      double fraction = centre - left;
      // Growing 2 to 4 gives scale 0.5. Target 0 has centre -0.25 and copies source 0; target 1
      // has centre 0.25 and takes 0.75 of source 0 and 0.25 of source 1.
      if (left < 0) {
        result.taps.push_back({0, 1.0f});
      } else if (left >= source - 1) {
        result.taps.push_back({source - 1, 1.0f});
      } else {
        result.taps.push_back({left, static_cast<float>(1.0 - fraction)});
        result.taps.push_back({left + 1, static_cast<float>(fraction)});
      }
    }
  }
  // A last entry closes the final range, so begin holds target + 1 offsets.
  result.begin.push_back(static_cast<std::uint32_t>(result.taps.size()));
  return result;
}

bool AreaResampler::start(int width, int height) {
  // Also refuses a second start. sourceWidth_ is set only on success, so a failed start leaves the
  // object ready to be started again.
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      std::int64_t{width} * height > kMaxPicturePixels || targetWidth_ <= 0 || targetHeight_ <= 0 ||
      targetWidth_ > kMaxPictureSide || targetHeight_ > kMaxPictureSide || sourceWidth_ != 0) {
    return false;
  }
  try {
    columns_ = columnTaps(width, targetWidth_);

    // The row taps are computed per target row like the columns, then turned around so that
    // each arriving source row knows which target rows it feeds.
    Taps byTarget = columnTaps(height, targetHeight_);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(height) + 1, 0);
    // This is a counting sort. Each source row's tap count goes one slot up, and the running sum
    // below turns the counts into the offset where that row's taps begin.
    for (const Tap& tap : byTarget.taps) ++counts[static_cast<std::size_t>(tap.index) + 1];
    for (int y = 0; y < height; ++y) counts[y + 1] += counts[y];
    rows_.begin = counts;
    rows_.taps.resize(byTarget.taps.size());
    std::vector<std::uint32_t> next(counts.begin(), counts.end() - 1);
    // Targets are walked in order, so each source row's taps are written in increasing target row.
    for (int target = 0; target < targetHeight_; ++target) {
      for (std::uint32_t t = byTarget.begin[target]; t < byTarget.begin[target + 1]; ++t) {
        const Tap& tap = byTarget.taps[t];
        rows_.taps[next[tap.index]++] = {target, tap.weight};
      }
    }

    line_.assign(static_cast<std::size_t>(targetWidth_) * 3, 0.0f);
    // The whole target picture is kept as floats, three per pixel, for the life of the resampler.
    sums_.assign(static_cast<std::size_t>(targetWidth_) * targetHeight_ * 3, 0.0f);
    rowSeen_.assign(static_cast<std::size_t>(height), false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  sourceWidth_ = width;
  sourceHeight_ = height;
  return true;
}

void AreaResampler::putRow(int y, const std::uint8_t* rgb) {
  // Rows out of range or already delivered are ignored, so each row counts once toward result.
  if (y < 0 || y >= sourceHeight_ || rowSeen_[y]) return;
  rowSeen_[y] = true;
  ++rowsSeen_;

  for (int x = 0; x < targetWidth_; ++x) {
    float r = 0, g = 0, b = 0;
    for (std::uint32_t t = columns_.begin[x]; t < columns_.begin[x + 1]; ++t) {
      const Tap& tap = columns_.taps[t];
      const std::uint8_t* pixel = rgb + static_cast<std::size_t>(tap.index) * 3;
      r += tap.weight * pixel[0];
      g += tap.weight * pixel[1];
      b += tap.weight * pixel[2];
    }
    const std::size_t at = static_cast<std::size_t>(x) * 3;
    line_[at] = r;
    line_[at + 1] = g;
    line_[at + 2] = b;
  }

  const std::size_t stride = static_cast<std::size_t>(targetWidth_) * 3;
  // Each source row adds its weighted share to each target row it feeds. Because the sums only add
  // up, the order of the rows does not matter.
  for (std::uint32_t t = rows_.begin[y]; t < rows_.begin[y + 1]; ++t) {
    const Tap& tap = rows_.taps[t];
    float* sum = sums_.data() + static_cast<std::size_t>(tap.index) * stride;
    for (std::size_t i = 0; i < stride; ++i) sum[i] += tap.weight * line_[i];
  }
}

std::optional<RgbImage> AreaResampler::result() const {
  if (sourceHeight_ == 0 || rowsSeen_ != sourceHeight_) return std::nullopt;
  RgbImage image;
  image.width = targetWidth_;
  image.height = targetHeight_;
  image.pixels.resize(sums_.size());
  // Weights are positive and sum to one, so the sums are already within 0 ... 255 but for
  // rounding error.
  std::transform(sums_.begin(), sums_.end(), image.pixels.begin(), [](float v) {
    // Adding 0.5 before the truncating cast rounds to the nearest value.
    return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
  });
  return image;
}

}  // namespace idr
