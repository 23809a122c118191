// The offline engine on what offices keep besides photographs: black-and-white copies, small and
// turned pictures, A4 copy pages with the front and the back, screenshots of a page round a card.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "card_truth.h"
#include "picture/jpeg_codec.h"
#include "platform/files.h"
#include "recognition/offline/card_picture.h"
#include "recognition/offline/offline_card_reader.h"
#include "text/encodings.h"

namespace idr::test {
namespace {

const std::string kCards = IDR_TEST_CARDS;

std::string utf8(const Text& text) {
  return std::string(textToUtf8(text).view());
}

class OfflineCopies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine_ = new OfflineEngine(makeOfflineCardReader(textFromUtf8(IDR_TEST_MODELS)));
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(engine_->ok()) << engine_->problem.words; }

  static cv::Mat cardPicture(const std::string& path) {
    return offline::decodeCardPicture(readWholeFile(textFromUtf8(path)));
  }
  CardReading read(const cv::Mat& bgr) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    const RgbImage image{rgb.cols, rgb.rows,
                         std::vector<std::uint8_t>(rgb.data, rgb.data + rgb.total() * 3)};
    return engine_->reader->read(encodeJpeg(image, 90), stop_);
  }
  CardReading readFile(const std::string& path) {
    return engine_->reader->read(readWholeFile(textFromUtf8(path)), stop_);
  }
  static std::string shown(const CardReading& reading) {
    return "problem " + std::to_string(static_cast<int>(reading.problem.kind)) + " " +
           utf8(reading.problem.words);
  }

  static OfflineEngine* engine_;
  StopFlag stop_;
};

OfflineEngine* OfflineCopies::engine_ = nullptr;

cv::Mat greyed(const cv::Mat& bgr) {
  cv::Mat grey, back;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(grey, back, cv::COLOR_GRAY2BGR);
  return back;
}

// A card read in colour reads the same once turned grey: its blue labels are then grey too.
TEST_F(OfflineCopies, ReadsAGreyCopyLikeTheColourCard) {
  const std::string folder = kCards + "/upright";
  int read = 0;
  for (const auto& card : synthetic::readCardTruth(folder)) {
    if (card.kind == "outside-gbk" || card.level != "clean") continue;
    SCOPED_TRACE(card.file);
    const CardReading reading = this->read(greyed(cardPicture(folder + "/" + card.file)));
    EXPECT_TRUE(reading.ok()) << shown(reading);
    EXPECT_EQ(reading.number, Text(card.number));
    EXPECT_EQ(utf8(reading.name), card.name);
    ++read;
  }
  EXPECT_EQ(read, 3);
}

// Without colour a card-shaped thing with the number and no labels is still no card's front, and
// the reason says which labels are missing and that the picture has no colour to tell them by.
TEST_F(OfflineCopies, AGreyPictureWithoutLabelsIsRefusedNamingWhatIsMissing) {
  const std::string folder = kCards + "/traps";
  int refused = 0;
  for (const auto& trap : synthetic::readCardTruth(folder)) {
    if (trap.kind != "unlabelled-card") continue;
    SCOPED_TRACE(trap.file);
    const CardReading reading = this->read(greyed(cardPicture(folder + "/" + trap.file)));
    EXPECT_EQ(reading.failure, ReadFailure::notACard);
    EXPECT_EQ(reading.problem.kind, ReadProblemKind::notCardFrontGrey) << shown(reading);
    const std::string missing = utf8(reading.problem.words);
    for (const char* label : {"性别", "出生", "住址", "公民身份号码"})
      EXPECT_NE(missing.find(label), std::string::npos) << missing;
    EXPECT_TRUE(reading.name.empty());
    ++refused;
  }
  EXPECT_EQ(refused, 2);
}

// At 500 x 316 the outline's corners and the characters' strokes are a pixel or two wide: the
// picture is enlarged before the card is looked for, in every orientation.
TEST_F(OfflineCopies, FindsASmallCardTurnedAnyWay) {
  const std::string folder = kCards + "/upright";
  const auto cards = synthetic::readCardTruth(folder);
  const auto& card = cards.front();
  cv::Mat small;
  cv::resize(cardPicture(folder + "/" + card.file), small, cv::Size(500, 316), 0, 0,
             cv::INTER_AREA);
  const int turns[] = {-1, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
  for (const int turn : turns) {
    SCOPED_TRACE(turn);
    cv::Mat turned = small;
    if (turn >= 0) cv::rotate(small, turned, turn);
    const CardReading reading = read(turned);
    EXPECT_TRUE(reading.ok()) << shown(reading);
    EXPECT_EQ(reading.number, Text(card.number));
    EXPECT_EQ(utf8(reading.name), card.name);
  }
}

// A page round a card: the card is read there, and what the page prints elsewhere is never
// quoted in a reason, though it may stand where a card's number would.
TEST_F(OfflineCopies, APageRoundACardIsReadOnTheCardAndItsWordsAreNotQuoted) {
  const std::string folder = kCards + "/upright";
  const auto card = synthetic::readCardTruth(folder).front();
  const cv::Mat front = cardPicture(folder + "/" + card.file);
  cv::Mat page(1080, 1712, CV_8UC3, cv::Scalar(247, 247, 246));
  cv::rectangle(page, cv::Rect(0, 0, page.cols, 60), cv::Scalar(84, 64, 52), cv::FILLED);
  cv::putText(page, "Badge 2024", cv::Point(500, 930), cv::FONT_HERSHEY_SIMPLEX, 3.0,
              cv::Scalar(30, 30, 30), 6);
  cv::Mat withCard = page.clone();
  cv::Mat smallFront;
  cv::resize(front, smallFront, cv::Size(600, 378), 0, 0, cv::INTER_AREA);
  smallFront.copyTo(withCard(cv::Rect(100, 200, smallFront.cols, smallFront.rows)));

  const CardReading reading = read(withCard);
  EXPECT_TRUE(reading.ok()) << shown(reading);
  EXPECT_EQ(reading.number, Text(card.number));
  EXPECT_EQ(utf8(reading.name), card.name);

  const CardReading none = read(page);
  EXPECT_FALSE(none.ok());
  EXPECT_TRUE(none.number.empty());
  EXPECT_FALSE(utf8(none.problem.words).find_first_of("BADGEadge") != std::string::npos)
      << shown(none);
}

// A pale card on a page of nearly its colour: its edge is a few levels deep and its writing and
// number line stand too far apart to join into one block, but its ground is not the page's.
TEST_F(OfflineCopies, FindsAPaleCardOnAPalePage) {
  const std::string folder = kCards + "/upright";
  const auto card = synthetic::readCardTruth(folder).front();
  cv::Mat front;
  cv::resize(cardPicture(folder + "/" + card.file), front, cv::Size(540, 340), 0, 0,
             cv::INTER_AREA);
  // The card's ground (all but the ink and the portrait) made one pale grey.
  std::vector<cv::Mat> channels;
  cv::split(front, channels);
  const cv::Mat ground = cv::min(cv::min(channels[0], channels[1]), channels[2]) > 190;
  front.setTo(cv::Scalar(236, 238, 238), ground);
  cv::Mat page(768, 1366, CV_8UC3, cv::Scalar(248, 247, 246));
  cv::rectangle(page, cv::Rect(0, 0, page.cols, 56), cv::Scalar(84, 64, 52), cv::FILLED);
  for (int line = 0; line < 4; ++line) {
    cv::putText(page, "Badge 2024-0131", cv::Point(880, 260 + 44 * line), cv::FONT_HERSHEY_SIMPLEX,
                0.9, cv::Scalar(40, 40, 40), 2);
  }
  front.copyTo(page(cv::Rect(300, 230, front.cols, front.rows)));

  const CardReading reading = read(page);
  EXPECT_TRUE(reading.ok()) << shown(reading);
  EXPECT_EQ(reading.number, Text(card.number));
  EXPECT_EQ(utf8(reading.name), card.name);
}

// A black-and-white scan of a card on the scanner's white bed: the copy washed the card's ground
// out to the bed's white, so no edge shows, and toner specks are strewn over the bed, here and
// there a few in one column. The card is found round its writing.
TEST_F(OfflineCopies, ReadsAGreyScanWhoseCardHasNoEdge) {
  const std::string folder = kCards + "/upright";
  const auto card = synthetic::readCardTruth(folder).front();
  cv::Mat front;
  cv::resize(cardPicture(folder + "/" + card.file), front, cv::Size(600, 378), 0, 0,
             cv::INTER_AREA);
  // Photocopier contrast: the pale ground and the bed both become paper white.
  front.convertTo(front, CV_8UC3, 255.0 / 140, -60 * 255.0 / 140);
  cv::Mat bed(500, 720, CV_8UC3, cv::Scalar(255, 255, 255));
  front.copyTo(bed(cv::Rect(70, 52, front.cols, front.rows)));
  cv::RNG rng(29);
  for (int speck = 0; speck < 500; ++speck) {
    const cv::Point at(rng.uniform(0, bed.cols - 1), rng.uniform(0, bed.rows - 1));
    bed.at<cv::Vec3b>(at) = cv::Vec3b::all(static_cast<std::uint8_t>(rng.uniform(0, 90)));
  }
  const CardReading reading = read(greyed(bed));
  EXPECT_TRUE(reading.ok()) << shown(reading);
  EXPECT_EQ(reading.number, Text(card.number));
  EXPECT_EQ(utf8(reading.name), card.name);
}

// A grey scan whose bed, taken whole as the card, puts labels where a front's stand and the
// number in its place, yet the name below its place: the card's own thin outline is read instead.
TEST_F(OfflineCopies, ReadsAGreyScanWhoseWholeBedSeemsACardWithoutAName) {
  const std::string folder = kCards + "/upright";
  const auto card = synthetic::readCardTruth(folder).front();
  cv::Mat front;
  cv::resize(cardPicture(folder + "/" + card.file), front, cv::Size(610, 383), 0, 0,
             cv::INTER_AREA);
  cv::Mat bed(479, 704, CV_8UC3, cv::Scalar(250, 250, 248));
  front.copyTo(bed(cv::Rect(64, 69, front.cols, front.rows)));
  cv::rectangle(bed, cv::Rect(64, 69, front.cols, front.rows), cv::Scalar::all(150), 2);

  const CardReading reading = read(greyed(bed));
  EXPECT_TRUE(reading.ok()) << shown(reading);
  EXPECT_EQ(reading.number, Text(card.number));
  EXPECT_EQ(utf8(reading.name), card.name);
}

// A grey copy whose toner specks and noise leave the recogniser a little unsure of 宇 in 姜伟宇
// at every width and stretched (from make-varied-cards.py --seed 1, grey/012): in black and
// white it reads the name surely, stretched too, and the name is taken.
TEST_F(OfflineCopies, ReadsANameTonerSpecksMadeUnsureInBlackAndWhite) {
  const CardReading reading =
      readFile(std::string(IDR_TEST_FIXTURES) + "/grey-copy-toner-specks.jpg");
  EXPECT_TRUE(reading.ok()) << shown(reading);
  EXPECT_EQ(reading.number, Text("440304195011031483"));
  EXPECT_EQ(utf8(reading.name), "姜伟宇");
}

// The page offices file: the front and the back of one card on one A4 copy, mostly grey, now
// and then skewed, with a line printed above. Two fronts on one page are refused as two cards
// in one photograph are; a page with only backs shows no front, and no words of it are quoted.
TEST_F(OfflineCopies, ReadsTheFrontOnAnA4CopyPage) {
  int pages = 0;
  for (const std::string& folder : {kCards + "/a4", kCards + "/a4-traps"}) {
    for (const auto& card : synthetic::readCardTruth(folder)) {
      SCOPED_TRACE(card.file + " " + card.kind);
      const CardReading reading = readFile(folder + "/" + card.file);
      if (card.kind == "two-fronts-page") {
        EXPECT_EQ(reading.problem.kind, ReadProblemKind::severalCards) << shown(reading);
        EXPECT_TRUE(reading.number.empty());
      } else if (card.kind == "back-page") {
        EXPECT_EQ(reading.failure, ReadFailure::notACard) << shown(reading);
        EXPECT_TRUE(reading.problem.words.empty()) << shown(reading);
      } else if (card.kind == "outside-gbk") {
        // A character the recogniser lacks: the number is read, the name left to a person.
        EXPECT_EQ(reading.problem.kind, ReadProblemKind::nameUnsure) << shown(reading);
        EXPECT_EQ(reading.number, Text(card.number));
      } else {
        EXPECT_TRUE(reading.ok()) << shown(reading);
        EXPECT_EQ(reading.number, Text(card.number));
        EXPECT_EQ(utf8(reading.name), card.name);
      }
      EXPECT_TRUE(reading.ok() || reading.name.empty());
      ++pages;
    }
  }
  EXPECT_EQ(pages, 5);
}

// A front on a copy page whose copier kept the card's edge as a thin pale line and its blue
// labels faint: its fields alone make the block of writing, which starts where the values do,
// not the labels. The outline the copy printed puts the card where it is.
TEST_F(OfflineCopies, ReadsAFrontOnAnA4PageByItsPrintedOutline) {
  const std::string folder = kCards + "/upright";
  const auto card = synthetic::readCardTruth(folder).front();
  const cv::Mat front = cardPicture(folder + "/" + card.file);
  std::vector<cv::Mat> channels;
  cv::split(front, channels);
  const cv::Mat labels = channels[0] - channels[2] > 40;
  cv::Mat copy = greyed(front);
  // The copier washed the card's pale ground out to the paper's white, and its edge with it.
  copy.setTo(cv::Scalar::all(255), copy > 170);
  // Labels this faint still count on the card, but not in the page's block of writing.
  copy.setTo(cv::Scalar::all(212), labels);
  // 150 dpi: the card is 506 of the page's 1240 pixels wide.
  cv::Mat page(1754, 1240, CV_8UC3, cv::Scalar::all(255));
  const cv::Rect place(360, 300, 506, 319);
  cv::Mat small;
  cv::resize(copy, small, place.size(), 0, 0, cv::INTER_AREA);
  small.copyTo(page(place));
  cv::rectangle(page, place, cv::Scalar::all(200), 1);

  const CardReading reading = read(page);
  EXPECT_TRUE(reading.ok()) << shown(reading);
  EXPECT_EQ(reading.number, Text(card.number));
  EXPECT_EQ(utf8(reading.name), card.name);
}

}  // namespace
}  // namespace idr::test
