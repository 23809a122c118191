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
  std::vector<cv::Rect> name;
};

// On a grey copy the label 姓名 is as dark as the name. Its characters, printed smaller and set
// apart, may both reach into the name's place; the name is cut without them, and a name's own
// first character, short or not, is never taken for the label's.
TEST(CardLayout, TheNameIsCutWithoutTheLabelsCharactersOnAGreyCopy) {
  const std::vector<cv::Rect> name = {{228, 70, 34, 35}, {268, 70, 34, 35}, {308, 70, 34, 35}};
  const std::vector<LabelCase> cases = {
      {"the label's last character reaches in", {{150, 78, 22, 24}}, name},
      {"both of its characters reach in", {{110, 78, 43, 24}, {174, 77, 21, 25}}, name},
      {"a short first character of a name that starts early",
       {},
       {{154, 78, 26, 26}, {192, 70, 34, 35}, {232, 70, 34, 35}}},
      {"a short narrow first character after the label's end",
       {{110, 78, 40, 24}},
       {{178, 78, 22, 26}, {212, 70, 34, 35}, {252, 70, 34, 35}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat card(540, 856, CV_8UC3, cv::Scalar(235, 235, 235));
    for (const cv::Rect box : c.label) drawCharacter(card, box);
    for (const cv::Rect box : c.name) drawCharacter(card, box);

    const auto crop = offline::cropField(card, CardArea::name);
    const int nameWidth = c.name.back().x + c.name.back().width - c.name.front().x;
    // The frames' strokes stand a pixel or two beyond their boxes.
    EXPECT_GE(crop.inkWidth, nameWidth);
    EXPECT_LE(crop.inkWidth, nameWidth + 6);
    EXPECT_FALSE(crop.reachesSide);
  }
}

// Layouts move the name up and down. One printed lower than its usual place is cut whole, not
// its top alone, without the line of 性别 below; one that runs out of even the lower place is
// never taken for a whole line.
TEST(CardLayout, ANamePrintedLowIsCutWholeOrMarkedCut) {
  struct Case {
    const char* what;
    int top;
    int height;
    bool cut;
  };
  for (const Case c :
       {Case{"in its place", 60, 35, false}, Case{"across its bottom", 100, 35, false},
        Case{"beyond the lower place", 112, 42, true}}) {
    SCOPED_TRACE(c.what);
    cv::Mat card(540, 856, CV_8UC3, cv::Scalar(235, 235, 235));
    for (int x : {228, 268, 308}) drawCharacter(card, {x, c.top, 34, c.height});
    for (int x : {150, 180, 240}) drawCharacter(card, {x, 168, 26, 28});  // 性别 女

    const auto crop = offline::cropField(card, CardArea::name);
    // Cut short: either marked so, or no line at all; never a line that seems whole.
    EXPECT_EQ(crop.reachesSide || crop.line.empty(), c.cut) << crop.box;
    if (!c.cut) {
      EXPECT_GE(crop.inkHeight, c.height);
      EXPECT_LE(crop.inkHeight, c.height + 4);
    }
  }
}

// A layout that sets the name further left, or a card straightened a little large, starts the
// name at the left side of its place, or a little beyond it, with the label standing further
// off: the name is cut whole. One that runs on further left than the label could stand is cut.
TEST(CardLayout, ANameStartingAtTheLeftOfItsPlaceIsCutWholeOrMarkedCut) {
  struct Case {
    const char* what;
    int nameLeft;
    bool withLabel;
    bool cut;
  };
  for (const Case c : {Case{"at the side", 138, true, false}, Case{"across it", 126, true, false},
                       Case{"without the label", 130, false, false},
                       Case{"from beyond the label's place", 40, false, true}}) {
    SCOPED_TRACE(c.what);
    cv::Mat card(540, 856, CV_8UC3, cv::Scalar(235, 235, 235));
    if (c.withLabel) {
      for (int x : {40, 76}) drawCharacter(card, {x, 78, 22, 24});  // 姓名, smaller
    }
    std::vector<cv::Rect> name;
    for (int x = c.nameLeft; x < c.nameLeft + 120; x += 40) name.push_back({x, 70, 34, 35});
    for (const cv::Rect box : name) drawCharacter(card, box);

    const auto crop = offline::cropField(card, CardArea::name);
    EXPECT_EQ(crop.reachesSide, c.cut) << crop.box;
    if (!c.cut) {
      const int nameWidth = name.back().x + name.back().width - name.front().x;
      EXPECT_GE(crop.inkWidth, nameWidth);
      EXPECT_LE(crop.inkWidth, nameWidth + 6);
    }
  }
}

}  // namespace
}  // namespace idr::test
