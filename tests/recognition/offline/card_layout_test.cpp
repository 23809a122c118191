#include "recognition/offline/card_layout.h"

#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace idr::test {
namespace {

using offline::CardArea;

// A character drawn as a frame with a bar across: strokes, no long rules, one block of ink.
void drawCharacter(cv::Mat& card, cv::Rect box) {
  const cv::Scalar ink(40, 40, 40);
  cv::rectangle(card, box, ink, 3);
  cv::line(card, {box.x, box.y + box.height / 2}, {box.x + box.width, box.y + box.height / 2}, ink,
           3);
}

struct LabelCase {
  const char* what;
  std::vector<cv::Rect> label;  // on the straightened card; the name's place starts at x 138
};

// On a grey copy the label 姓名 is as dark as the name. Its characters, printed smaller and set
// apart, may both reach into the name's place; the name is cut without them, whatever its own
// first character starts at.
TEST(CardLayout, TheNameIsCutWithoutTheLabelsCharactersOnAGreyCopy) {
  const std::vector<LabelCase> cases = {
      {"the label's last character reaches in", {{150, 78, 22, 24}}},
      {"both of its characters reach in", {{110, 78, 43, 24}, {174, 77, 21, 25}}},
  };
  const auto cropped = [](const std::vector<cv::Rect>& label) {
    cv::Mat card(540, 856, CV_8UC3, cv::Scalar(235, 235, 235));
    for (const cv::Rect box : label) drawCharacter(card, box);
    for (int x : {228, 268, 308}) drawCharacter(card, {x, 70, 34, 35});
    return offline::cropField(card, CardArea::name);
  };
  const auto name = cropped({});
  ASSERT_GE(name.inkWidth, 3 * 34 + 2 * 6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto crop = cropped(c.label);
    EXPECT_EQ(crop.inkWidth, name.inkWidth);
    EXPECT_EQ(crop.box, name.box);
    EXPECT_FALSE(crop.reachesSide);
  }
}

}  // namespace
}  // namespace idr::test
