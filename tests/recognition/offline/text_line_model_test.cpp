#include "recognition/offline/text_line_model.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "recognition/offline/card_finder.h"
#include "recognition/offline/card_layout.h"
#include "recognition/offline/card_picture.h"
#include "text/encodings.h"

namespace idr::test {
namespace {

using offline::CardArea;

// The short lines of a generated card that the engine reads side by side, then the number,
// which is too long to share a run.
std::vector<cv::Mat> linesOfCard(const std::string& path) {
  const cv::Mat photo = offline::decodeCardPicture(readWholeFile(textFromUtf8(path)));
  const auto outlines = offline::findCardCandidates(photo, offline::CardSearch::quick);
  if (outlines.empty()) return {};
  const cv::Mat card = offline::straightenCard(photo, outlines.front(), false);
  std::vector<cv::Mat> lines = {offline::cropField(card, CardArea::name).line,
                                offline::cropField(card, CardArea::ethnicity).line};
  for (const cv::Mat& run : offline::cropInkRuns(card, CardArea::birth)) lines.push_back(run);
  lines.push_back(offline::cropField(card, CardArea::number).line);
  return lines;
}

// Short lines share a run of the net; no character may stray into a neighbour's read, and
// lines too long to share one still come back, each in its place.
TEST(TextLineModel, LinesReadSideBySideReadAsEachAlone) {
  const auto loaded = offline::TextLineModel::load(textFromUtf8(IDR_TEST_MODELS));
  ASSERT_TRUE(loaded.model) << loaded.file;
  const std::string folder = std::string(IDR_TEST_CARDS) + "/upright";
  std::ifstream truth(folder + "/truth.tsv");
  std::string row;
  std::getline(truth, row);
  int cards = 0;
  while (std::getline(truth, row) && cards < 3) {
    const std::string file = row.substr(0, row.find('\t'));
    if (!file.starts_with("clean/")) continue;
    SCOPED_TRACE(file);
    std::vector<cv::Mat> lines = linesOfCard(folder + "/" + file);
    ASSERT_GE(lines.size(), 6u);
    lines.insert(lines.begin() + 1, cv::Mat());  // nothing to read keeps its place
    const auto together = loaded.model->readSideBySide(lines);
    ASSERT_EQ(together.size(), lines.size());
    EXPECT_TRUE(together[1].characters.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(together[i].utf8(), loaded.model->read(lines[i]).utf8()) << "line " << i;
    }
    ++cards;
  }
  EXPECT_EQ(cards, 3);
}

}  // namespace
}  // namespace idr::test
