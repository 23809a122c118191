#pragma once

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace idr::offline {

// The fields the engine reads, at their fixed places on the straightened 856 x 540 card.
enum class CardArea { name, ethnicity, birth, address, number };

// One field cut from the card: the line of text with a margin, as the recogniser wants it, and
// the size of its ink, which the name check compares with what was read.
struct FieldCrop {
  cv::Mat line;       // BGR; empty when the area holds no ink
  int inkWidth = 0;   // from the first to the last inked column of the text line
  int inkHeight = 0;  // of the text line's band
  cv::Rect box;       // where `line` was cut from the card
  // The ink runs into the area's left or right side, or a name into the bottom of its place
  // even once that reaches lower: the line may go on beyond it (a card straightened a little
  // off, a layout that prints it lower), and what was cut is only part of it.
  bool reachesSide = false;
  // Fainter writing follows the line's ink on its right (glare or a worn print took the rest of
  // the line below the ink's level): the line goes on beyond what was cut. Looked for on
  // address lines, where a missing end reads as a shorter address.
  bool fadesOn = false;
};

// Cuts the field's area and shrinks it to its dark ink (labels are blue and stay out): the
// tallest line of text in it.
FieldCrop cropField(const cv::Mat& card, CardArea area);

// The tallest line's rows across the whole area: a second look when the ink of the line was
// broken (glare, a fold) and the first crop kept only part of it.
FieldCrop cropBand(const cv::Mat& card, CardArea area);

// A long line cut in two at the emptiest column near its middle (a gap between characters), so
// that each half is read at the recogniser's full resolution rather than squeezed.
std::array<cv::Mat, 2> splitAtMiddleGap(const cv::Mat& line);

// The runs of dark ink along the field's line, left to right, each cut with a margin: the birth
// date's numbers without the blue 年 月 日 between them, which would take up half the width.
std::vector<cv::Mat> cropInkRuns(const cv::Mat& card, CardArea area);

// Every line of text in the field's area, top to bottom (the address takes up to three).
std::vector<FieldCrop> cropLines(const cv::Mat& card, CardArea area);

}  // namespace idr::offline
