#include "recognition/offline/offline_card_reader.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/files.h"
#include "platform/program_folder.h"
#include "recognition/identity_number.h"
#include "recognition/offline/card_finder.h"
#include "recognition/offline/card_labels.h"
#include "recognition/offline/card_layout.h"
#include "recognition/offline/card_picture.h"
#include "recognition/offline/field_words.h"
#include "recognition/offline/name_check.h"
#include "recognition/offline/number_read.h"
#include "recognition/offline/pinned_model_files.h"
#include "recognition/offline/text_line_model.h"
#include "text/encodings.h"

namespace idr {

namespace {

using offline::CardArea;
using offline::RecognisedLine;
using offline::TextLineModel;

// Card outlines tried before giving up; each in both orientations. The blocks of writing that
// may be a card whose outline does not show have a few more tries of their own.
constexpr std::size_t kMaxCandidates = 5;
constexpr std::size_t kMaxContentCandidates = 3;
// The net width of the second look at a name the first read was unsure of.
constexpr int kSecondLookWidth = 320;
// A name whose every character the first read gave at least this probability is taken as read;
// below it, a character may be the look-alike of one the recogniser lacks.
constexpr float kSureNameConfidence = 0.98f;
// Each further look at a doubtful name must be at least this sure of every character.
constexpr float kConfirmingNameConfidence = 0.95f;
// The last look at a doubtful name sees its line this much wider than it is.
constexpr double kNameStretch = 1.25;
// Another card in the photograph: an outline of at least this share of the card's area (or at
// most its inverse), overlapping the card by no more than this share of the smaller one.
constexpr double kOtherCardMinShare = 0.4;
constexpr double kOtherCardMaxOverlap = 0.1;
// A card that covers less than this share of the photograph leaves room for another beside it:
// there the thorough search looks for one the quick search missed.
constexpr double kRoomForAnotherCard = 0.25;
// Outlines whose corners lie no further apart than this share of the card's width show the same.
constexpr double kSameOutlineShare = 0.01;
// A picture whose longer side is shorter than this is enlarged before the card is looked for:
// at 500 pixels the outline's corners and the characters' strokes are a pixel or two wide.
constexpr int kMinPictureSide = 1000;
constexpr double kMaxEnlargement = 3.0;
// A front's writing starts this share of the card's width from its left side and of its height
// from its top; a block of writing narrower than a share of the card cannot start a front.
constexpr float kWritingLeftShare = 0.065f;
constexpr float kWritingTopShare = 0.1f;
constexpr float kMinBlockShareOfCard = 0.3f;
// An A4 page: 297 x 210 mm, the card 85.6 mm wide.
constexpr double kA4Aspect = 297.0 / 210.0;
constexpr double kA4AspectTolerance = 0.04;
constexpr double kCardShareOfA4Width = 85.6 / 210.0;
// The card prints the address on at most three lines.
constexpr std::size_t kMaxAddressLines = 3;
// An address line is longer than a name: more room for the sum of its widths, yet less than two
// digits' width. Its size is the ink's own.
constexpr offline::InkTolerance kAddressInkTolerance = {0.8, 0.0, 0.0,
                                                        static_cast<double>(offline::kCardHeight)};

Text words(const char* utf8) {
  return textFromUtf8(utf8);
}

// A card straightened from its outline, upright and upside down.
using CardBothWays = std::array<cv::Mat, 2>;

// One perspective warp for both: turning the picture round costs a fraction of a warp.
CardBothWays straightenedBothWays(const cv::Mat& photo, const offline::CardCorners& corners) {
  CardBothWays both;
  both[0] = offline::straightenCard(photo, corners, false);
  cv::rotate(both[0], both[1], cv::ROTATE_180);
  return both;
}

CardReading failed(ReadFailure failure, ReadProblem problem) {
  CardReading reading;
  reading.failure = failure;
  reading.problem = std::move(problem);
  return reading;
}

CardReading failed(ReadFailure failure, ReadProblemKind kind) {
  return failed(failure, ReadProblem::of(kind));
}

class MissingEngine : public CardReader {
 public:
  explicit MissingEngine(ReadProblem problem) : problem_(std::move(problem)) {}
  CardReading read(const Bytes&, const StopFlag&) override {
    return failed(ReadFailure::engineMissing, problem_);
  }

 private:
  ReadProblem problem_;
};

class OfflineCardReader : public CardReader {
 public:
  OfflineCardReader(std::shared_ptr<const TextLineModel> model, CardFields fields)
      : model_(std::move(model)), fields_(fields) {}

  CardReading read(const Bytes& picture, const StopFlag& stop) override {
    // OpenCV reports what it cannot do (a picture of absurd proportions, no memory) by throwing;
    // for the caller that is a picture this engine cannot read.
    try {
      return readCard(picture, stop);
    } catch (const cv::Exception&) {
      return failed(ReadFailure::badPicture, ReadProblemKind::pictureNotProcessable);
    } catch (const std::bad_alloc&) {
      return failed(ReadFailure::badPicture, ReadProblemKind::pictureOutOfMemory);
    }
  }

 private:
  CardReading readCard(const Bytes& picture, const StopFlag& stop) {
    if (stop.requested()) return failed(ReadFailure::cancelled, ReadProblemKind::cancelled);
    const cv::Mat photo = enlargedIfSmall(offline::decodeCardPicture(picture));
    if (photo.empty()) return failed(ReadFailure::badPicture, ReadProblemKind::pictureNotDecodable);
    // The card whose number passes the checks is the card; its name is read from it alone.
    std::vector<offline::CardCorners> tried;
    // A number on an outline without the card's labels: a wrong outline round the card (with
    // the backdrop, or the whole picture) may show the number where the card prints it, so the
    // other outlines still get their turn before the picture is refused.
    bool numberWithoutLabels = false;
    // The labels missing from the outline with a number that came closest to a card's front.
    std::vector<std::string> missingLabels;
    offline::PictureColour missingIn = offline::PictureColour::colour;
    // What the number line of a card's front read, for the reason: text from an outline that
    // shows no card (a page round it, a screenshot's bar) would name what nobody printed there.
    Text firstReading;
    NumberCheck firstCheck = NumberCheck::wrongLength;
    // A front read on an outline whose name's place showed nothing, kept in case no other
    // outline shows more.
    std::optional<CardReading> withoutName;
    for (auto search : {offline::CardSearch::quick, offline::CardSearch::thorough,
                        offline::CardSearch::byContent}) {
      auto candidates = offline::findCardCandidates(photo, search);
      if (search == offline::CardSearch::byContent) {
        const auto onPage = cardsOnAnA4Page(photo);
        candidates.insert(candidates.begin(), onPage.begin(), onPage.end());
      }
      // Outlines that show a card's labels first: the thorough search finds many shapes. The
      // pictures of those few are kept for the reading below.
      std::vector<std::pair<offline::CardCorners, CardBothWays>> labelled;
      std::stable_partition(candidates.begin(), candidates.end(), [&](const auto& corners) {
        CardBothWays card = straightenedBothWays(photo, corners);
        const bool shows = showsFront(card[0]) || showsFront(card[1]);
        if (shows) labelled.emplace_back(corners, std::move(card));
        return shows;
      });
      for (const auto& corners : candidates) {
        const bool seen = std::any_of(tried.begin(), tried.end(), [&](const auto& other) {
          return offline::sameCard(corners, other, photo.size());
        });
        if (seen || tried.size() >= kMaxCandidates + (search == offline::CardSearch::byContent
                                                          ? kMaxContentCandidates
                                                          : 0)) {
          continue;
        }
        tried.push_back(corners);
        const auto kept = std::find_if(labelled.begin(), labelled.end(),
                                       [&](const auto& entry) { return entry.first == corners; });
        const CardBothWays both =
            kept != labelled.end() ? kept->second : straightenedBothWays(photo, corners);
        for (bool upsideDown : {false, true}) {
          if (stop.requested()) return failed(ReadFailure::cancelled, ReadProblemKind::cancelled);
          const cv::Mat& card = both[upsideDown ? 1 : 0];
          const auto crop = offline::cropField(card, CardArea::number);
          if (crop.line.empty()) continue;
          Text read = numberRead(crop.line);
          NumberSearch found = findIdentityNumber(read);
          if (found.number.empty() && showsFront(card)) {
            // A second look at a card: the line in two halves, each read without squeezing,
            // then the line across the whole area, for a number that glare broke apart.
            const auto halves = offline::splitAtMiddleGap(crop.line);
            Text again = numberRead(halves[0]) + numberRead(halves[1]);
            NumberSearch second = findIdentityNumber(again);
            if (second.number.empty()) {
              again = numberRead(offline::cropBand(card, CardArea::number).line);
              second = findIdentityNumber(again);
            }
            if (!second.number.empty()) {
              found = second;
              read = again;
            }
          }
          if (!found.number.empty()) {
            // An 18-digit number is not yet a card: the labels must stand where the card
            // prints them, and no other card may share the photograph, whose number or name
            // could be meant just as well.
            if (!showsFront(card)) {
              const auto colour = offline::colourOf(card);
              auto missing = offline::labelsNotSeen(card, colour);
              // An outline guessed from the writing holds writing wherever it was guessed to:
              // the labels an outline of the card's own edge missed are the ones to name.
              if (!numberWithoutLabels || (search != offline::CardSearch::byContent &&
                                           missing.size() < missingLabels.size())) {
                missingLabels = std::move(missing);
                missingIn = colour;
              }
              numberWithoutLabels = true;
              continue;
            }
            if (anotherCardBeside(photo, corners, candidates, search))
              return failed(ReadFailure::notACard, ReadProblemKind::severalCards);
            CardReading reading = readFields(card, found.number, stop);
            // An outline a little off the card (a scan's whole bed round a card whose edge does
            // not show) may still put the labels and the number in their places, yet leave the
            // name's place empty: another outline may show the card whole.
            if (!nameLeftOut(reading)) return reading;
            if (!withoutName) withoutName = std::move(reading);
            continue;
          }
          if (firstReading.empty() && !read.empty() && showsFront(card)) {
            firstReading = read;
            firstCheck = found.check;
          }
        }
      }
    }
    if (withoutName) return std::move(*withoutName);
    if (numberWithoutLabels) {
      Text labels;
      for (const auto& label : missingLabels)
        labels += (labels.empty() ? Text() : words("、")) + textFromUtf8(label);
      return failed(ReadFailure::notACard,
                    ReadProblem::withWords(missingIn == offline::PictureColour::greyOnly
                                               ? ReadProblemKind::notCardFrontGrey
                                               : ReadProblemKind::notCardFront,
                                           labels));
    }
    if (tried.empty()) return failed(ReadFailure::notACard, ReadProblemKind::noCardInPicture);
    if (firstReading.empty()) return failed(ReadFailure::notACard, ReadProblemKind::noNumberOnCard);
    ReadProblem problem = ReadProblem::withWords(ReadProblemKind::numberCheck, firstReading);
    problem.numberCheck = firstCheck;
    CardReading reading = failed(ReadFailure::needsReview, std::move(problem));
    reading.fields.push_back({CardFieldKind::number, firstReading});
    return reading;
  }

  // Whether a front was read without anything in the name's place.
  static bool nameLeftOut(const CardReading& reading) {
    return reading.problem.kind == ReadProblemKind::nameUnsure && reading.problem.words.empty();
  }

  static cv::Mat enlargedIfSmall(cv::Mat photo) {
    const int side = std::max(photo.cols, photo.rows);
    if (photo.empty() || side >= kMinPictureSide) return photo;
    const double factor = std::min(kMaxEnlargement, static_cast<double>(kMinPictureSide) / side);
    cv::Mat enlarged;
    cv::resize(photo, enlarged, cv::Size(), factor, factor, cv::INTER_CUBIC);
    return enlarged;
  }

  // True when the photograph holds another card beside the card: its number or name could be
  // meant just as well.
  bool anotherCardBeside(const cv::Mat& photo, const offline::CardCorners& card,
                         const std::vector<offline::CardCorners>& candidates,
                         offline::CardSearch search) const {
    // The searches find one outline many times over (each closing of the writing, each
    // threshold): each is looked at once.
    std::vector<offline::CardCorners> looked;
    if (cardAmong(photo, card, candidates, looked)) return true;
    // The quick search misses a card whose edge barely stands out from the backdrop (pale paper,
    // glare), and only the search by content finds a front whose edge does not show at all (on
    // a copy page beside one whose edge does); only a photograph with room for a second card is
    // searched again.
    const std::vector<cv::Point2f> outline(card.begin(), card.end());
    if (cv::contourArea(outline) >= kRoomForAnotherCard * static_cast<double>(photo.total()))
      return false;
    for (const auto further : {offline::CardSearch::thorough, offline::CardSearch::byContent}) {
      if (further > search &&
          cardAmong(photo, card, offline::findCardCandidates(photo, further), looked)) {
        return true;
      }
    }
    return frontOfTheSameSize(photo, card, looked);
  }

  // True when a block of writing elsewhere in the photograph starts a card's front of the card's
  // size: on a copy page both cards were copied at one scale, and a front whose edge does not
  // show makes no outline.
  bool frontOfTheSameSize(const cv::Mat& photo, const offline::CardCorners& card,
                          std::vector<offline::CardCorners>& looked) const {
    const float width =
        static_cast<float>((cv::norm(card[1] - card[0]) + cv::norm(card[2] - card[3])) / 2);
    const float height =
        static_cast<float>((cv::norm(card[3] - card[0]) + cv::norm(card[2] - card[1])) / 2);
    return cardAmong(photo, card, cardsStartingBlocks(photo, width, height), looked);
  }

  // Outlines of cards of the given size whose front's writing would start at a block of
  // writing in the photograph.
  static std::vector<offline::CardCorners> cardsStartingBlocks(const cv::Mat& photo, float width,
                                                               float height) {
    // Where the writing starts on a front: its labels' left side, its name's top.
    const cv::Point2f margin(kWritingLeftShare * width, kWritingTopShare * height);
    const cv::Point2f size(width, height);
    std::vector<offline::CardCorners> cards;
    for (const cv::Rect& block : offline::writingBlocks(photo)) {
      if (block.width < kMinBlockShareOfCard * width || block.width > width) continue;
      // Upright the block's top left follows the card's, upside down its bottom right.
      const cv::Point2f topLeft = cv::Point2f(block.tl()) - margin;
      const cv::Point2f bottomRight = cv::Point2f(block.br()) + margin;
      for (const cv::Point2f corner : {topLeft, bottomRight - size}) {
        const offline::CardCorners outline = {corner, corner + cv::Point2f(width, 0), corner + size,
                                              corner + cv::Point2f(0, height)};
        // Each closing of the writing finds most blocks again.
        if (std::none_of(cards.begin(), cards.end(),
                         [&](const auto& other) { return sameOutline(outline, other, width); })) {
          cards.push_back(outline);
        }
      }
    }
    return cards;
  }

  // On a picture of a whole A4 page the card is 85.6 mm of the page's 210 mm width, whatever the
  // resolution: its fronts start at blocks of writing.
  static std::vector<offline::CardCorners> cardsOnAnA4Page(const cv::Mat& photo) {
    const double shortSide = std::min(photo.cols, photo.rows);
    const double aspect = std::max(photo.cols, photo.rows) / std::max(1.0, shortSide);
    if (std::abs(aspect - kA4Aspect) > kA4AspectTolerance) return {};
    const auto width = static_cast<float>(shortSide * kCardShareOfA4Width);
    const float height = width * offline::kCardHeight / offline::kCardWidth;
    // The copied card's own outline first: where the copy kept the labels too faint to count as
    // writing, the block of writing starts at the fields, not the labels.
    auto cards = offline::printedOutlines(photo, cv::Size2f(width, height));
    const auto byBlocks = cardsStartingBlocks(photo, width, height);
    cards.insert(cards.end(), byBlocks.begin(), byBlocks.end());
    return cards;
  }

  // True when two outlines of a card of this width differ by at most a hundredth of it, some
  // eight pixels of the straightened card: the labels' and the number's places have more room
  // than that, and what one shows, the other shows.
  static bool sameOutline(const offline::CardCorners& a, const offline::CardCorners& b,
                          double cardWidth) {
    const double tolerance = kSameOutlineShare * cardWidth;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (cv::norm(a[i] - b[i]) > tolerance) return false;
    }
    return true;
  }

  // True when a candidate apart from the card, of about its size, shows a card's labels or a
  // valid identity number where the card prints it: glare may hide most labels of a card
  // photographed beside another.
  // Outlines already `looked` at are passed over, and those looked at now are added.
  bool cardAmong(const cv::Mat& photo, const offline::CardCorners& card,
                 const std::vector<offline::CardCorners>& candidates,
                 std::vector<offline::CardCorners>& looked) const {
    const std::vector<cv::Point2f> cardOutline(card.begin(), card.end());
    const double cardArea = cv::contourArea(cardOutline);
    for (const auto& other : candidates) {
      const std::vector<cv::Point2f> outline(other.begin(), other.end());
      const double area = cv::contourArea(outline);
      if (area < kOtherCardMinShare * cardArea || area > cardArea / kOtherCardMinShare) continue;
      std::vector<cv::Point2f> common;
      if (cv::intersectConvexConvex(cardOutline, outline, common) >
          kOtherCardMaxOverlap * std::min(area, cardArea)) {
        continue;  // the card itself, or a part of it
      }
      if (std::any_of(looked.begin(), looked.end(), [&](const auto& seen) {
            return sameOutline(other, seen, cv::norm(card[1] - card[0]));
          })) {
        continue;
      }
      looked.push_back(other);
      for (const cv::Mat& straightened : straightenedBothWays(photo, other)) {
        if (showsFront(straightened)) return true;
        const auto crop = offline::cropField(straightened, CardArea::number);
        if (!findIdentityNumber(numberRead(crop.line)).number.empty()) return true;
      }
    }
    return false;
  }

  // Whether a straightened picture shows a card's front: its labels in their places, and on a
  // picture without colour the number's label read as such.
  bool showsFront(const cv::Mat& card) const {
    const auto colour = offline::colourOf(card);
    if (!offline::showsCardLabels(card, colour)) return false;
    if (colour == offline::PictureColour::colour) return true;
    const cv::Rect place = offline::numberLabelPlace() & cv::Rect(0, 0, card.cols, card.rows);
    return !place.empty() && offline::readsAsNumberLabel(model_->read(card(place)).utf8());
  }

  Text numberRead(const cv::Mat& lineBgr) const {
    if (lineBgr.empty()) return {};
    const RecognisedLine line = model_->read(lineBgr);
    return normalizeIdentityNumber(utf8ToText(Bytes(offline::asciiNumberRead(line.utf8()))));
  }

  CardReading readFields(const cv::Mat& card, const Text& number, const StopFlag& stop) {
    if (stop.requested()) return failed(ReadFailure::cancelled, ReadProblemKind::cancelled);
    // The short fields share runs of the recogniser: 民族, the birth date's numbers and the
    // name, each read apart. The name comes last, with nothing but padding after it, as the
    // recogniser was trained; when the others fill the run it gets one of its own.
    const bool all = fields_ == CardFields::all;
    const auto ethnicityCrop =
        all ? offline::cropField(card, CardArea::ethnicity) : offline::FieldCrop{};
    const auto birthNumbers = offline::cropInkRuns(card, CardArea::birth);
    const auto nameCrop = offline::cropField(card, CardArea::name);
    std::vector<cv::Mat> lines = {ethnicityCrop.line};
    lines.insert(lines.end(), birthNumbers.begin(), birthNumbers.end());
    lines.push_back(nameCrop.line);
    const auto reads = model_->readSideBySide(lines);
    const offline::NameVerdict verdict = judgeName(nameCrop, reads.back());
    const auto ethnicity = offline::ethnicGroupOf(reads.front());
    // The numbers joined as the card prints them, a blank between each.
    RecognisedLine birthLine;
    for (std::size_t i = 1; i + 1 < reads.size(); ++i) {
      if (i > 1) birthLine.characters.push_back({" ", 1});
      birthLine.characters.insert(birthLine.characters.end(), reads[i].characters.begin(),
                                  reads[i].characters.end());
    }
    const auto birth = offline::birthDateOf(birthLine);
    const auto unsureBirth = offline::birthDateOf(birthLine, 0);
    const std::string address = all ? readAddress(card) : std::string();

    // The fields in the card's order; one the engine is not sure of stays empty.
    CardReading reading;
    reading.fields.push_back({CardFieldKind::name, utf8ToText(Bytes(verdict.readUtf8))});
    reading.fields.push_back({CardFieldKind::sex, sexOfNumber(number)});
    if (all) {
      reading.fields.push_back(
          {CardFieldKind::ethnicity, ethnicity ? words(ethnicity->c_str()) : Text()});
    }
    reading.fields.push_back({CardFieldKind::birth, birth ? Text(*birth) : Text()});
    if (all) reading.fields.push_back({CardFieldKind::address, utf8ToText(Bytes(address))});
    reading.fields.push_back({CardFieldKind::number, number});
    reading.number = number;
    // The printed birth date is a second witness of the number: when both were read surely
    // and disagree, one of them is misread.
    if (birth && Text(*birth) != number.mid(7, 8)) {
      reading.failure = ReadFailure::badReply;
      reading.problem = ReadProblem::of(ReadProblemKind::birthDateDisagrees);
      return reading;
    }
    // An unsure read of the date that differs from the number may be a misread or a card that
    // contradicts itself: a person compares the two.
    if (!birth && unsureBirth && Text(*unsureBirth) != number.mid(7, 8)) {
      reading.failure = ReadFailure::needsReview;
      reading.problem =
          ReadProblem::withWords(ReadProblemKind::birthDateUnsure, Text(*unsureBirth));
      return reading;
    }
    if (verdict.doubt != offline::NameDoubt::none) {
      reading.failure = ReadFailure::needsReview;
      reading.problem =
          ReadProblem::withWords(ReadProblemKind::nameUnsure, utf8ToText(Bytes(verdict.readUtf8)));
      return reading;
    }
    reading.name = verdict.name;
    return reading;
  }

  offline::NameVerdict judgeName(const offline::FieldCrop& crop, const RecognisedLine& line) const {
    auto verdict =
        offline::judgeName(line, crop, kSureNameConfidence, offline::LookAlikes::doubted);
    if (verdict.doubt != offline::NameDoubt::lowConfidence &&
        verdict.doubt != offline::NameDoubt::lookAlike) {
      return verdict;
    }
    // Further looks at a doubtful name; each counts only when it reads the same name, and surely.
    const auto confirms = [&](const cv::Mat& lineBgr, int width) {
      auto again =
          offline::judgeName(model_->read(lineBgr, width), crop, kConfirmingNameConfidence);
      const bool same =
          again.doubt == offline::NameDoubt::none && again.readUtf8 == verdict.readUtf8;
      return same ? std::optional(std::move(again)) : std::nullopt;
    };
    // With the run to itself (the lines beside it sway the recogniser a little): at its own
    // width, then through the wider net, which sees it with more room around it.
    // A character the recogniser lacks is often read as a look-alike, as surely as the
    // photograph allows and at every width. Seen stretched, a character it knows keeps its
    // read; a look-alike's hold gives way.
    const auto confirmsStretched = [&](const cv::Mat& lineBgr) {
      cv::Mat stretched;
      cv::resize(lineBgr, stretched, cv::Size(), kNameStretch, 1.0, cv::INTER_LINEAR);
      return confirms(stretched, 0).has_value();
    };
    auto again = confirms(crop.line, 0);
    if (!again) again = confirms(crop.line, kSecondLookWidth);
    if (again && confirmsStretched(crop.line)) return *again;
    // The line in black and white: a copy's toner specks, halftone dots and grey ground sway
    // the recogniser on a character it knows, not on a look-alike, which stays unsure. Taken
    // on the same terms, stretched too.
    const cv::Mat blackAndWhite = inkOnWhite(crop.line);
    again = confirms(blackAndWhite, 0);
    return again && confirmsStretched(blackAndWhite) ? *again : verdict;
  }

  // The line with its ink black and all else white, at the level that best parts the two.
  static cv::Mat inkOnWhite(const cv::Mat& lineBgr) {
    cv::Mat grey;
    cv::cvtColor(lineBgr, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, grey, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
  }

  // The address line by line; empty when any line is unsure, since half an address misleads.
  std::string readAddress(const cv::Mat& card) const {
    std::string address;
    const auto lines = offline::cropLines(card, CardArea::address);
    if (lines.empty() || lines.size() > kMaxAddressLines) return {};
    // Lines short enough to share a run of the recogniser share it: the last lines often hold
    // only a room number.
    std::vector<cv::Mat> images;
    images.reserve(lines.size());
    for (const auto& crop : lines) images.push_back(crop.line);
    const auto reads = model_->readSideBySide(images);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto line = offline::addressLineOf(reads[i]);
      // A line whose ink runs into the side of the address's place, or goes on fainter, has
      // more than was read.
      if (!line || lines[i].reachesSide || lines[i].fadesOn ||
          !offline::inkFits(*line, lines[i], kAddressInkTolerance)) {
        return {};
      }
      address += i == 0 ? offline::withoutAddressLabel(*line) : *line;
    }
    return address;
  }

  std::shared_ptr<const TextLineModel> model_;
  CardFields fields_;
};

Text modelFolderBesideProgram() {
  const Text program = programFolder();
  const int slash = program.findLast("/");
  const Text parent = slash > 0 ? program.left(slash - 1) : Text(".");
  return parent + "/share/idcard-renamer/models";
}

OfflineEngine unavailable(ReadProblem problem) {
  OfflineEngine engine;
  engine.failure = ReadFailure::engineMissing;
  engine.problem = std::move(problem);
  engine.reader = std::make_shared<MissingEngine>(engine.problem);
  return engine;
}

ReadProblemKind problemOf(offline::ModelLoadFailure failure) {
  switch (failure) {
    case offline::ModelLoadFailure::none:
    case offline::ModelLoadFailure::missing:
      return ReadProblemKind::modelsMissing;
    case offline::ModelLoadFailure::altered:
      return ReadProblemKind::modelAltered;
    case offline::ModelLoadFailure::tooLarge:
      return ReadProblemKind::modelTooLarge;
    case offline::ModelLoadFailure::mismatch:
      return ReadProblemKind::modelMismatch;
    case offline::ModelLoadFailure::unusable:
      return ReadProblemKind::modelUnloadable;
  }
  return ReadProblemKind::modelUnloadable;
}

}  // namespace

std::vector<Text> defaultModelFolders() {
  return {modelFolderBesideProgram(), "/usr/share/idcard-renamer/models"};
}

bool offlineModelsInstalled() {
  const auto holdsModels = [](const Text& folder) {
    return std::all_of(offline::kPinnedModelFiles.begin(), offline::kPinnedModelFiles.end(),
                       [&](const offline::PinnedModelFile& file) {
                         return fileExists(folder + "/" + Text(file.name));
                       });
  };
  const std::vector<Text> folders = defaultModelFolders();
  return std::any_of(folders.begin(), folders.end(), holdsModels);
}

OfflineEngine makeOfflineCardReader(const Text& modelFolder, CardFields fields) {
  const std::vector<Text> folders =
      modelFolder.empty() ? defaultModelFolders() : std::vector<Text>{modelFolder};
  OfflineEngine engine;
  Text lookedFor;
  for (const Text& folder : folders) {
    auto loaded = TextLineModel::load(folder);
    if (loaded.model) {
      engine.reader = std::make_shared<OfflineCardReader>(std::move(loaded.model), fields);
      engine.modelFolder = folder;
      return engine;
    }
    if (loaded.failure != offline::ModelLoadFailure::missing) {
      // Models that are there but damaged or replaced are not passed over for another folder's:
      // the user is told, and how to repair them.
      return unavailable(ReadProblem::withWords(problemOf(loaded.failure), loaded.file));
    }
    lookedFor += (lookedFor.empty() ? Text() : Text("; ")) + loaded.file;
  }
  return unavailable(ReadProblem::withWords(ReadProblemKind::modelsMissing, lookedFor));
}

}  // namespace idr
