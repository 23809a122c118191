#include "recognition/offline/card_labels.h"

#include <array>

#include <opencv2/imgproc.hpp>

#include "recognition/offline/pixel_levels.h"

namespace idr::offline {

namespace {

// Where each label stands on the card, with room for a straightening a few pixels off.
const std::array<cv::Rect, 6> kLabelPlaces = {{
    {40, 52, 100, 54},    // 姓名
    {40, 124, 100, 54},   // 性别
    {244, 124, 100, 54},  // 民族
    {40, 192, 100, 54},   // 出生
    {40, 260, 100, 54},   // 住址
    {40, 432, 180, 54},   // 公民身份号码
}};
constexpr int kMaxMissingLabels = 2;

// Ink at least this much darker than the paper around it, in grey levels.
constexpr double kMinInkContrast = 28;
// At least this share of the place is ink: a label's strokes, not a speck.
constexpr double kMinInkShare = 0.02;
// How much bluer than the paper the label's ink is (blue minus red, in levels): the fields'
// black ink is not bluer than the paper at all.
constexpr double kMinBlueExcess = 18;

bool holdsBlueWriting(const cv::Mat& place) {
  cv::Mat grey;
  cv::cvtColor(place, grey, cv::COLOR_BGR2GRAY);
  // The paper is what most of the place shows; labels take far less than half of it.
  const double paper = levelAtRank(grey, grey.total() * 7 / 10);
  const cv::Mat ink = grey < paper - kMinInkContrast;
  const int inked = cv::countNonZero(ink);
  if (inked < kMinInkShare * place.total()) return false;
  cv::Mat blueMinusRed;
  std::vector<cv::Mat> channels;
  cv::split(place, channels);
  cv::subtract(channels[0], channels[2], blueMinusRed, cv::noArray(), CV_16S);
  const double inkBlue = cv::mean(blueMinusRed, ink)[0];
  const double paperBlue = cv::mean(blueMinusRed, ~ink)[0];
  return inkBlue - paperBlue >= kMinBlueExcess;
}

}  // namespace

bool showsCardLabels(const cv::Mat& card) {
  int missing = 0;
  for (const cv::Rect& place : kLabelPlaces) {
    const cv::Rect inside = place & cv::Rect(0, 0, card.cols, card.rows);
    if (inside.empty() || !holdsBlueWriting(card(inside))) ++missing;
  }
  return missing <= kMaxMissingLabels;
}

}  // namespace idr::offline
