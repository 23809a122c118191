#include "recognition/offline/card_finder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace idr::test {
namespace {

using offline::CardCorners;

// Whether one of the outlines has a corner within a few pixels of each of the card's.
bool outlinesTheCard(const std::vector<CardCorners>& candidates,
                     const std::vector<cv::Point>& card) {
  return std::any_of(candidates.begin(), candidates.end(), [&](const CardCorners& corners) {
    return std::all_of(card.begin(), card.end(), [&](cv::Point truth) {
      return std::any_of(corners.begin(), corners.end(), [&](cv::Point2f p) {
        return std::hypot(p.x - truth.x, p.y - truth.y) < 12;
      });
    });
  });
}

// A card as white as the printed page it lies on, whose lines run up to its edge: only its
// bluer ground tells it from the page.
TEST(CardFinder, FindsAWhiteCardOnBrightPrintedPaper) {
  cv::Mat photo(900, 1200, CV_8UC3, cv::Scalar(236, 237, 238));  // BGR: a neutral page
  for (int y = 20; y < photo.rows; y += 24) {
    for (int x = 10 + (y % 48); x < photo.cols; x += 90) {
      cv::line(photo, {x, y}, {x + 55, y}, cv::Scalar(90, 90, 90), 4);
    }
  }
  const std::vector<cv::Point> card = {{260, 250}, {940, 200}, {975, 630}, {295, 680}};
  cv::fillConvexPoly(photo, card, cv::Scalar(241, 237, 231));  // as grey as the page, bluer
  cv::putText(photo, "110105194912310021", {520, 600}, cv::FONT_HERSHEY_SIMPLEX, 1.2,
              cv::Scalar(30, 30, 30), 3);

  const auto candidates = offline::findCardCandidates(photo, offline::CardSearch::thorough);
  EXPECT_TRUE(outlinesTheCard(candidates, card))
      << candidates.size() << " outlines, none the card's";
}

// Glare as bright as the backdrop hides one corner of the card: no mask shows that corner, so
// the outline is the card's other sides, extended until they meet.
TEST(CardFinder, RestoresACornerThatGlareHid) {
  cv::Mat photo(900, 1200, CV_8UC3, cv::Scalar(228, 228, 228));
  const std::vector<cv::Point> card = {{250, 240}, {930, 190}, {965, 620}, {285, 670}};
  cv::fillConvexPoly(photo, card, cv::Scalar(250, 244, 236));  // BGR: a bluish white
  const std::vector<cv::Point> glare = {{965, 620}, {965, 470}, {790, 640}};
  cv::fillConvexPoly(photo, glare, cv::Scalar(228, 228, 228));

  const auto candidates = offline::findCardCandidates(photo, offline::CardSearch::thorough);
  EXPECT_TRUE(outlinesTheCard(candidates, card))
      << candidates.size() << " outlines, none the card's";
}

}  // namespace
}  // namespace idr::test
