#include "recognition/offline/card_layout.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace idr::offline {

namespace {

cv::Rect areaRect(CardArea area) {
  switch (area) {
    case CardArea::name:
      return {138, 40, 414, 80};  // right of the label, left of the portrait
    case CardArea::number:
      return {250, 418, 596, 84};
  }
  return {};
}

// Minimum difference between paper and ink, in grey levels, for the area to count as written.
constexpr double kMinContrast = 45;

struct Run {
  int begin;
  int end;  // one past the last
};

// Stretches of indices whose count is above zero, joining those less than `gap` apart.
std::vector<Run> runs(const std::vector<int>& counts, int minCount, int gap) {
  std::vector<Run> out;
  for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
    if (counts[i] < minCount) continue;
    if (!out.empty() && i - out.back().end < gap) {
      out.back().end = i + 1;
    } else {
      out.push_back({i, i + 1});
    }
  }
  return out;
}

}  // namespace

FieldCrop cropField(const cv::Mat& card, CardArea area) {
  FieldCrop crop;
  const cv::Rect rect = areaRect(area) & cv::Rect(0, 0, card.cols, card.rows);
  if (rect.empty()) return crop;
  const cv::Mat region = card(rect);

  // The brightest channel: black ink is dark in all three, the blue labels are not.
  std::vector<cv::Mat> channels;
  cv::split(region, channels);
  cv::Mat level = cv::max(cv::max(channels[0], channels[1]), channels[2]);
  cv::Mat ink;
  const double threshold =
      cv::threshold(level, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  const double paper = cv::mean(level, ~ink)[0];
  const double darkest = cv::mean(level, ink)[0];
  if (cv::countNonZero(ink) == 0 || paper - darkest < kMinContrast || paper - threshold < 20) {
    return crop;
  }

  // Specks smaller than a stroke are noise.
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  cv::Mat kept = cv::Mat::zeros(ink.size(), CV_8U);
  for (int i = 1; i < count; ++i) {
    if (stats.at<int>(i, cv::CC_STAT_AREA) >= 6) kept.setTo(255, labels == i);
  }

  // The text line is the tallest band of inked rows; then its columns, without marks that stand
  // far apart from the rest.
  std::vector<int> rowCounts(kept.rows), columnCounts(kept.cols, 0);
  for (int y = 0; y < kept.rows; ++y) rowCounts[y] = cv::countNonZero(kept.row(y));
  const auto rowRuns = runs(rowCounts, 2, std::max(4, kept.rows / 8));
  if (rowRuns.empty()) return crop;
  const Run band = *std::max_element(rowRuns.begin(), rowRuns.end(), [](Run a, Run b) {
    return a.end - a.begin < b.end - b.begin;
  });
  const int bandHeight = band.end - band.begin;
  if (bandHeight < 6) return crop;
  for (int y = band.begin; y < band.end; ++y) {
    const auto* row = kept.ptr<std::uint8_t>(y);
    for (int x = 0; x < kept.cols; ++x) columnCounts[x] += row[x] != 0;
  }
  const auto columnRuns = runs(columnCounts, 1, std::max(4, bandHeight * 3 / 2));
  if (columnRuns.empty()) return crop;
  const Run line = *std::max_element(columnRuns.begin(), columnRuns.end(), [](Run a, Run b) {
    return a.end - a.begin < b.end - b.begin;
  });

  crop.inkWidth = line.end - line.begin;
  crop.inkHeight = bandHeight;
  const int marginX = bandHeight * 3 / 10 + 2;
  const int marginY = bandHeight / 4 + 2;
  cv::Rect box(rect.x + line.begin - marginX, rect.y + band.begin - marginY,
               crop.inkWidth + 2 * marginX, bandHeight + 2 * marginY);
  box &= cv::Rect(0, 0, card.cols, card.rows);
  crop.line = card(box).clone();
  return crop;
}

}  // namespace idr::offline
