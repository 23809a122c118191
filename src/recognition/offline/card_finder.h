#pragma once

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace idr::offline {

// The card as the engine works on it: 856 x 540 pixels, 10 pixels per millimetre.
inline constexpr int kCardWidth = 856;
inline constexpr int kCardHeight = 540;

// Four corners of a card in a photograph: top left, top right, bottom right, bottom left, with
// the long side first (the card may still be upside down).
using CardCorners = std::array<cv::Point2f, 4>;

// How hard to look: one automatic threshold finds most cards; a ladder of fixed thresholds and
// the edges find the rest, where lighting or backdrop mislead it. A card whose edge does not
// show at all (a copy on white paper, a card on a pale page of a screenshot) is found by what
// it holds: its writing and portrait make one block of a card's proportions.
enum class CardSearch { quick, thorough, byContent };

// Card-shaped convex quadrilaterals in a BGR photograph, most likely first (largest area).
// Corners come from lines fitted to the straight parts of the outline, so rounded corners do
// not pull them in. A picture that is itself card-shaped (a scan or crop of the card alone) also
// yields its own frame, as the last candidate.
std::vector<CardCorners> findCardCandidates(const cv::Mat& photo, CardSearch search);

// Blocks of dark writing in a BGR photograph, as upright rectangles in its pixels: the lines of
// a card's front joined up, with or without its portrait and number line.
std::vector<cv::Rect> writingBlocks(const cv::Mat& photo);

// Closed lines in a BGR photograph that outline a card of `card`'s size in its pixels (either
// way round, up to 6 % off): on a copy the card's edge is a thin line that a copier keeps
// however faint the card's ground came out.
std::vector<CardCorners> printedOutlines(const cv::Mat& photo, cv::Size2f card);

// True when two outlines in a photograph of this size are the same card.
bool sameCard(const CardCorners& a, const CardCorners& b, cv::Size photoSize);

// The card straightened to 856 x 540; `upsideDown` turns it by 180 degrees.
cv::Mat straightenCard(const cv::Mat& photo, const CardCorners& corners, bool upsideDown);

}  // namespace idr::offline
