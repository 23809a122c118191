#include "recognition/offline/card_labels.h"

#include <array>

#include <opencv2/imgproc.hpp>

#include "recognition/offline/pixel_levels.h"

namespace idr::offline {

namespace {

struct LabelPlace {
  const char* label;
  cv::Rect place;  // with room for a straightening a few pixels off
};

const std::array<LabelPlace, 6> kLabelPlaces = {{
    {"姓名", {40, 52, 100, 54}},
    {"性别", {40, 124, 100, 54}},
    {"民族", {244, 124, 100, 54}},
    {"出生", {40, 192, 100, 54}},
    {"住址", {40, 260, 100, 54}},
    {"公民身份号码", {40, 432, 180, 54}},
}};
constexpr std::size_t kMaxMissingLabels = 2;

// Ink at least this much darker than the paper around it, in grey levels.
constexpr double kMinInkContrast = 28;
// At least this share of the place is ink: a label's strokes, not a speck.
constexpr double kMinInkShare = 0.02;
// At most this share: a label is a few strokes, a photograph or a dark block is no label.
constexpr double kMaxInkShare = 0.45;
// How much bluer than the paper the label's ink is (blue minus red, in levels): the fields'
// black ink is not bluer than the paper at all.
constexpr double kMinBlueExcess = 18;
// A pixel with this much between its strongest and weakest channel has a hue; a picture with
// fewer than this share of such pixels has none (the labels alone take more on a card in colour).
constexpr int kMinHue = 40;
constexpr double kMinHuedShare = 0.0005;

bool holdsWriting(const cv::Mat& place, PictureColour colour) {
  cv::Mat grey;
  cv::cvtColor(place, grey, cv::COLOR_BGR2GRAY);
  // The paper is what most of the place shows; labels take far less than half of it.
  const double paper = levelAtRank(grey, grey.total() * 7 / 10);
  const cv::Mat ink = grey < paper - kMinInkContrast;
  const int inked = cv::countNonZero(ink);
  if (inked < kMinInkShare * place.total()) return false;
  if (colour == PictureColour::greyOnly) return inked <= kMaxInkShare * place.total();
  cv::Mat blueMinusRed;
  std::vector<cv::Mat> channels;
  cv::split(place, channels);
  cv::subtract(channels[0], channels[2], blueMinusRed, cv::noArray(), CV_16S);
  const double inkBlue = cv::mean(blueMinusRed, ink)[0];
  const double paperBlue = cv::mean(blueMinusRed, ~ink)[0];
  return inkBlue - paperBlue >= kMinBlueExcess;
}

}  // namespace

cv::Rect numberLabelPlace() {
  return kLabelPlaces.back().place;
}

bool readsAsNumberLabel(std::string_view utf8) {
  // The label's characters found in order: on a faint copy its small print often keeps only two
  // of them (公民典务考), and no other writing of a card puts two of them there.
  static constexpr std::string_view kLabel = "公民身份号码";
  constexpr std::size_t kCharacterBytes = 3;  // each is a three-byte UTF-8 sequence
  std::size_t found = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < kLabel.size(); i += kCharacterBytes) {
    const auto at = utf8.find(kLabel.substr(i, kCharacterBytes), from);
    if (at == std::string_view::npos) continue;
    ++found;
    from = at + kCharacterBytes;
  }
  return found * 3 >= kLabel.size() / kCharacterBytes;
}

PictureColour colourOf(const cv::Mat& picture) {
  if (picture.channels() != 3 || picture.empty()) return PictureColour::greyOnly;
  std::vector<cv::Mat> channels;
  cv::split(picture, channels);
  const cv::Mat strongest = cv::max(cv::max(channels[0], channels[1]), channels[2]);
  const cv::Mat weakest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
  const cv::Mat hued = (strongest - weakest) >= kMinHue;
  return cv::countNonZero(hued) >= kMinHuedShare * static_cast<double>(picture.total())
             ? PictureColour::colour
             : PictureColour::greyOnly;
}

std::vector<std::string> labelsNotSeen(const cv::Mat& card, PictureColour colour) {
  std::vector<std::string> missing;
  for (const LabelPlace& label : kLabelPlaces) {
    const cv::Rect inside = label.place & cv::Rect(0, 0, card.cols, card.rows);
    if (inside.empty() || !holdsWriting(card(inside), colour)) missing.emplace_back(label.label);
  }
  return missing;
}

bool showsCardLabels(const cv::Mat& card, PictureColour colour) {
  return labelsNotSeen(card, colour).size() <= kMaxMissingLabels;
}

bool showsCardLabels(const cv::Mat& card) {
  return showsCardLabels(card, colourOf(card));
}

}  // namespace idr::offline
