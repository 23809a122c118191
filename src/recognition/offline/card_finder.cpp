#include "recognition/offline/card_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "recognition/offline/pixel_levels.h"

namespace idr::offline {

namespace {

constexpr int kWorkSide = 900;          // longer side of the working copy
constexpr double kMinAreaShare = 0.04;  // of the picture
constexpr double kMinAspect = 1.3;      // a card is 85.6 x 54 mm: 1.585
constexpr double kMaxAspect = 1.95;     // wide margins for perspective
constexpr int kFixedThresholds[] = {90, 120, 150, 175, 200, 225};
// How much bluer than the backdrop the card's ground is at least (blue minus red, in levels).
constexpr int kMinBluenessOverBackdrop = 3;
// A piece of a card broken up by glare: at least this share of the smallest card's area.
constexpr double kMinPieceShare = 0.05;
// How far from the page's colour a card's ground lies at least, in levels of one channel.
constexpr int kMinDifferenceFromPage = 4;
// A page of one colour takes at least this share of the picture.
constexpr double kMinPageShare = 0.4;

double distance(cv::Point2f a, cv::Point2f b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The line (point, direction) fitted to the contour points along the middle of one side.
std::pair<cv::Point2f, cv::Point2f> sideLine(const std::vector<cv::Point>& contour, cv::Point2f a,
                                             cv::Point2f b) {
  const double length = std::max(1.0, distance(a, b));
  const cv::Point2f d = (b - a) / static_cast<float>(length);
  const double tolerance = std::max(3.0, 0.03 * length);
  std::vector<cv::Point2f> near;
  for (const auto& p : contour) {
    const cv::Point2f v = cv::Point2f(p) - a;
    const double t = v.dot(d) / length;
    const double off = std::abs(v.x * d.y - v.y * d.x);
    if (t > 0.12 && t < 0.88 && off < tolerance) near.emplace_back(p);
  }
  if (near.size() < 8) return {a, d};
  cv::Vec4f line;
  cv::fitLine(near, line, cv::DIST_HUBER, 0, 0.01, 0.01);
  return {cv::Point2f(line[2], line[3]), cv::Point2f(line[0], line[1])};
}

std::optional<cv::Point2f> intersect(const std::pair<cv::Point2f, cv::Point2f>& l1,
                                     const std::pair<cv::Point2f, cv::Point2f>& l2) {
  const auto [p, r] = l1;
  const auto [q, s] = l2;
  const double cross = r.x * s.y - r.y * s.x;
  if (std::abs(cross) < 1e-6) return std::nullopt;
  const cv::Point2f qp = q - p;
  const double t = (qp.x * s.y - qp.y * s.x) / cross;
  return p + r * static_cast<float>(t);
}

// Clockwise from the corner nearest the top left, then turned so that the first side is a long
// one.
CardCorners ordered(std::array<cv::Point2f, 4> c) {
  const cv::Point2f centre = (c[0] + c[1] + c[2] + c[3]) / 4.0f;
  std::sort(c.begin(), c.end(), [&](cv::Point2f a, cv::Point2f b) {
    return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
  });
  const auto first = std::min_element(
      c.begin(), c.end(), [](cv::Point2f a, cv::Point2f b) { return a.x + a.y < b.x + b.y; });
  std::rotate(c.begin(), first, c.end());
  if (distance(c[0], c[1]) + distance(c[2], c[3]) < distance(c[1], c[2]) + distance(c[3], c[0])) {
    std::rotate(c.begin(), c.begin() + 3, c.end());
  }
  return c;
}

bool cardShaped(const CardCorners& c) {
  const double longSide = (distance(c[0], c[1]) + distance(c[2], c[3])) / 2;
  const double shortSide = (distance(c[1], c[2]) + distance(c[3], c[0])) / 2;
  if (shortSide < 20) return false;
  const double aspect = longSide / shortSide;
  return aspect >= kMinAspect && aspect <= kMaxAspect;
}

// A pentagon is a card with one corner cut off (glare or a backdrop as bright as the card hid
// it): the side across the corner gives way to its two neighbours, extended until they meet.
// Which side was the cut is not known, so each that can give way makes a quadrilateral.
std::vector<std::vector<cv::Point>> restoredCorners(const std::vector<cv::Point>& pentagon,
                                                    cv::Size pictureSize) {
  std::vector<std::vector<cv::Point>> out;
  for (int i = 0; i < 5; ++i) {
    const cv::Point2f before = pentagon[(i + 4) % 5], from = pentagon[i];
    const cv::Point2f to = pentagon[(i + 1) % 5], after = pentagon[(i + 2) % 5];
    const auto corner = intersect({from, from - before}, {to, to - after});
    if (!corner) continue;
    // The neighbours must meet beyond the cut side, not behind it.
    if ((*corner - from).dot(from - before) <= 0 || (*corner - to).dot(to - after) <= 0) continue;
    // A corner restored outside the picture is a guess too far.
    if (!cv::Rect2f(0, 0, pictureSize.width, pictureSize.height).contains(*corner)) continue;
    std::vector<cv::Point> quad;
    for (int k = 0; k < 5; ++k) {
      if (k == i) {
        quad.emplace_back(cvRound(corner->x), cvRound(corner->y));
      } else if (k != (i + 1) % 5) {
        quad.push_back(pentagon[k]);
      }
    }
    out.push_back(std::move(quad));
  }
  return out;
}

// True when every corner lies on the picture's edge: a threshold below the backdrop's level
// outlines the whole picture, which is no evidence of a card (the frame is tried last anyway).
bool hugsFrame(const CardCorners& c, cv::Size size) {
  const float marginX = std::max(4.0f, 0.02f * size.width);
  const float marginY = std::max(4.0f, 0.02f * size.height);
  const auto onEdge = [&](cv::Point2f p) {
    return (p.x < marginX || p.x > size.width - 1 - marginX) &&
           (p.y < marginY || p.y > size.height - 1 - marginY);
  };
  return std::all_of(c.begin(), c.end(), onEdge);
}

// Outlines found in a picture: those a mask's hull shows, and those guessed (a corner restored,
// pieces joined), which come after every outline seen.
struct Outlines {
  std::vector<CardCorners> seen;
  std::vector<CardCorners> guessed;
};

// The card's corners from the rough ones of a hull: each side refitted to the contour points
// along its middle.
std::optional<CardCorners> fittedCorners(const std::vector<cv::Point>& contour,
                                         const std::vector<cv::Point>& approx) {
  if (approx.size() != 4 || !cv::isContourConvex(approx)) return std::nullopt;
  std::array<cv::Point2f, 4> rough;
  for (int i = 0; i < 4; ++i) rough[i] = approx[i];
  std::array<std::pair<cv::Point2f, cv::Point2f>, 4> lines;
  for (int i = 0; i < 4; ++i) lines[i] = sideLine(contour, rough[i], rough[(i + 1) % 4]);
  std::array<cv::Point2f, 4> fitted;
  for (int i = 0; i < 4; ++i) {
    const auto corner = intersect(lines[(i + 3) % 4], lines[i]);
    const double side =
        std::min(distance(rough[i], rough[(i + 1) % 4]), distance(rough[i], rough[(i + 3) % 4]));
    // A fitted corner far from the rough one means a side was not straight: keep the rough one.
    fitted[i] = corner && distance(*corner, rough[i]) < 0.15 * side ? *corner : rough[i];
  }
  const CardCorners corners = ordered(fitted);
  if (!cardShaped(corners)) return std::nullopt;
  return corners;
}

// The card-shaped quadrilaterals a contour's hull makes: the hull simplified to four corners and,
// when a finer simplification showed five on the way, guesses with a cut corner restored, since
// the coarser one may have swallowed the cut into a wrong corner.
void addQuadrilaterals(const std::vector<cv::Point>& contour, double minArea, cv::Size pictureSize,
                       std::vector<CardCorners>& seen, std::vector<CardCorners>& guessed) {
  std::vector<cv::Point> hull;
  cv::convexHull(contour, hull);
  if (cv::contourArea(hull) < minArea) return;
  const double perimeter = cv::arcLength(hull, true);
  std::vector<cv::Point> approx;
  std::vector<cv::Point> pentagon;
  for (double share : {0.02, 0.03, 0.045, 0.06}) {
    cv::approxPolyDP(hull, approx, share * perimeter, true);
    if (approx.size() <= 4) break;
    if (approx.size() == 5) pentagon = approx;
  }
  const auto add = [&](const std::vector<cv::Point>& rough, std::vector<CardCorners>& to) {
    const auto corners = fittedCorners(contour, rough);
    if (corners && !hugsFrame(*corners, pictureSize)) to.push_back(*corners);
  };
  add(approx, seen);
  if (pentagon.size() == 5) {
    for (const auto& restored : restoredCorners(pentagon, pictureSize)) add(restored, guessed);
  }
}

double area(const CardCorners& c) {
  std::vector<cv::Point2f> polygon(c.begin(), c.end());
  return cv::contourArea(polygon);
}

// Which outlines of a mask count: the outer ones, or also those of its holes (the inside of a
// thin line round a card, which a copy or a scan shows where the card's ground is as white as
// the paper).
enum class Holes { skipped, outlined };

void collect(const cv::Mat& binary, double minArea, Outlines& found, Holes holes = Holes::skipped) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(binary, contours, holes == Holes::outlined ? cv::RETR_LIST : cv::RETR_EXTERNAL,
                   cv::CHAIN_APPROX_NONE);
  for (const auto& contour : contours)
    addQuadrilaterals(contour, minArea, binary.size(), found.seen, found.guessed);
}

// The outline round all the pieces of a mask together (pieces of at least `minPieceArea`): a card
// that glare broke into pieces.
void collectTogether(const cv::Mat& binary, double minArea, double minPieceArea, Outlines& found) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  std::vector<cv::Point> together;
  for (const auto& contour : contours) {
    if (cv::contourArea(contour) >= minPieceArea)
      together.insert(together.end(), contour.begin(), contour.end());
  }
  if (!together.empty())
    addQuadrilaterals(together, minArea, binary.size(), found.guessed, found.guessed);
}

// The pixels whose colour differs from the page's (the level most of the picture shows, in each
// channel) by more than noise, joined up: what lies on the page, framed by a dark border.
cv::Mat differentFromPage(const cv::Mat& work) {
  cv::Mat smooth;
  cv::GaussianBlur(work, smooth, cv::Size(5, 5), 0);
  std::vector<cv::Mat> channels;
  cv::split(smooth, channels);
  cv::Mat difference = cv::Mat::zeros(work.size(), CV_8U);
  for (const cv::Mat& channel : channels) {
    const int page = levelAtRank(channel, channel.total() / 2);
    cv::Mat apart;
    cv::absdiff(channel, cv::Scalar(page), apart);
    difference = cv::max(difference, apart);
  }
  cv::Mat binary = difference > kMinDifferenceFromPage;
  // A photograph's backdrop has texture and shades: no colour holds most of it, and its outlines
  // were looked for above.
  if (cv::countNonZero(binary) > (1 - kMinPageShare) * static_cast<double>(binary.total()))
    return {};
  cv::copyMakeBorder(binary, binary, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::morphologyEx(binary, binary, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15)));
  cv::morphologyEx(binary, binary, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
  return binary;
}

// The block of a front's writing and portrait spans this share of the card's width and height
// (labels from 6.5 %, the portrait to 93.5 %; the name's line from 10 %, the number to 89 %),
// about the card's centre.
constexpr double kContentWidthShare = 0.875;
constexpr double kContentHeightShare = 0.79;
constexpr double kContentAspect =
    kContentWidthShare * kCardWidth / (kContentHeightShare * kCardHeight);
// Closings that join a card's writing into one block, as shares of the picture's longer side:
// the card may take a fifth of an A4 page or most of a screenshot.
constexpr double kJoiningShares[] = {0.015, 0.025, 0.035, 0.045};
// A block whose hull fills at least this much of its rectangle, at least a share of it ink
// joined up, and of about a card's proportions.
constexpr double kMinBlockFill = 0.8;
constexpr double kMinInkedShare = 0.3;
constexpr double kMinBlockAspect = 1.45;
constexpr double kMaxBlockAspect = 2.1;
constexpr double kMinBlockShare = 0.015;
// A card's printed outline of a known size: the inside of a closed line within this share of
// the size each way, which its rounded corners alone keep from filling its rectangle.
constexpr double kPrintedOutlineTolerance = 0.06;
constexpr double kMinPrintedOutlineFill = 0.9;
constexpr int kOutlineWorkSide = 1500;
constexpr double kOutlineContrast = 6;

// A photograph shrunk to at most `longerSide` on its longer side, and the scale it was shrunk by.
struct WorkingCopy {
  cv::Mat work;
  double scale = 1.0;
};

WorkingCopy workingCopy(const cv::Mat& photo, int longerSide) {
  WorkingCopy copy;
  copy.scale = std::min(1.0, static_cast<double>(longerSide) / std::max(photo.cols, photo.rows));
  cv::resize(photo, copy.work, cv::Size(), copy.scale, copy.scale, cv::INTER_AREA);
  return copy;
}

// Dark writing on a working copy, without toner specks.
cv::Mat writingOf(const cv::Mat& work) {
  cv::Mat grey;
  cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
  cv::Mat ink;
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 15);
  // Toner specks are no writing: a pixel or two on their own. (A median would also take the
  // strokes of a small card's characters, a pixel wide here.)
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<std::uint8_t> keep(static_cast<std::size_t>(count), 0);
  for (int i = 1; i < count; ++i) keep[i] = stats.at<int>(i, cv::CC_STAT_AREA) > 2 ? 255 : 0;
  for (int y = 0; y < ink.rows; ++y) {
    const int* from = labels.ptr<int>(y);
    auto* to = ink.ptr<std::uint8_t>(y);
    for (int x = 0; x < ink.cols; ++x) to[x] = keep[from[x]];
  }
  return ink;
}

// The writing joined up by a closing of `share` of the picture's longer side. Wider than tall:
// the portrait stands further from the writing beside it than the lines of writing stand apart.
cv::Mat joinedWriting(const cv::Mat& ink, double share) {
  const int k = std::max(3, static_cast<int>(share * std::max(ink.cols, ink.rows)));
  cv::Mat joined;
  cv::morphologyEx(ink, joined, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k * 5 / 2, k)));
  cv::morphologyEx(joined, joined, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k / 2 + 1, k / 2 + 1)));
  return joined;
}

// Cards found by their content (`ink`, the writing of `work`): dark writing and the portrait
// joined into blocks, each grown by the margins a card leaves round them.
std::vector<CardCorners> cardsByContent(const cv::Mat& work, const cv::Mat& ink) {
  const double minArea = kMinBlockShare * static_cast<double>(work.total());
  std::vector<std::pair<double, CardCorners>> found;
  for (const double share : kJoiningShares) {
    const cv::Mat joined = joinedWriting(ink, share);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(joined, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours) {
      const double inked = cv::contourArea(contour);
      if (inked < minArea) continue;
      cv::RotatedRect block = cv::minAreaRect(contour);
      const double longSide = std::max(block.size.width, block.size.height);
      const double shortSide = std::min(block.size.width, block.size.height);
      // Lines of writing end at different lengths: the block's hull fills its rectangle, the
      // writing itself much less.
      std::vector<cv::Point> hull;
      cv::convexHull(contour, hull);
      const double rectArea = longSide * shortSide;
      if (shortSide < 20 || cv::contourArea(hull) < kMinBlockFill * rectArea ||
          inked < kMinInkedShare * rectArea) {
        continue;
      }
      const double aspect = longSide / shortSide;
      if (aspect < kMinBlockAspect || aspect > kMaxBlockAspect) continue;
      const bool wide = block.size.width >= block.size.height;
      block.size.width /= static_cast<float>(wide ? kContentWidthShare : kContentHeightShare);
      block.size.height /= static_cast<float>(wide ? kContentHeightShare : kContentWidthShare);
      std::array<cv::Point2f, 4> corners;
      block.points(corners.data());
      found.emplace_back(std::abs(aspect - kContentAspect), ordered(corners));
    }
  }
  // The block closest to a front's proportions first: a closing that also took in a line
  // printed above the card makes a taller block.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CardCorners> cards;
  cards.reserve(found.size());
  for (const auto& [misfit, corners] : found) cards.push_back(corners);
  return cards;
}

// A row or column holds writing when, on average over a hundredth of the picture about it, at
// least this share of the picture's other side is ink: the top of a line of characters does; toner
// specks scattered over a scanner's bed pile up in a single column now and then, never in many.
constexpr double kMinWritingInRow = 0.03;
constexpr double kRowAveragingShare = 0.01;

// Where a front's portrait stands on the straightened card, within the margin a straightening
// from writing leaves: the middle of the head and the body.
const cv::Rect kPortraitMiddle(610, 130, 140, 240);
// At least this share of it lies this far below the paper's level: the portrait's tones, which
// a page of writing, with its strokes and rules, does not fill.
constexpr double kMinPortraitShare = 0.25;
constexpr int kPortraitBelowPaper = 30;

// Whether a straightened card holds a portrait where a front does, either way up.
bool showsPortrait(const cv::Mat& card) {
  cv::Mat grey;
  cv::cvtColor(card, grey, cv::COLOR_BGR2GRAY);
  const int paper = levelAtRank(grey, grey.total() * 8 / 10);
  const cv::Rect turned(kCardWidth - kPortraitMiddle.br().x, kCardHeight - kPortraitMiddle.br().y,
                        kPortraitMiddle.width, kPortraitMiddle.height);
  for (const cv::Rect& place : {kPortraitMiddle, turned}) {
    const cv::Mat dark = grey(place) < paper - kPortraitBelowPaper;
    if (cv::countNonZero(dark) >= kMinPortraitShare * static_cast<double>(place.area()))
      return true;
  }
  return false;
}

// The card round all the writing of a picture that holds one card alone on a blank ground (a
// scan of a white card on the white bed, whose edge does not show): from the first to the last
// row and column that hold writing, the block's tilt from the ink within them. Its size is taken
// from the writing's height alone, since a copy may lose the portrait's pale frame, which
// marks the writing's right side. `ink` is the writing of `work`.
std::optional<CardCorners> cardRoundAllWriting(const cv::Mat& work, const cv::Mat& ink) {
  const int window =
      std::max(3, static_cast<int>(kRowAveragingShare * std::max(ink.cols, ink.rows)));
  // The rows (or columns) whose ink, averaged over the window, reaches the share of `across`.
  const auto extent = [&](int dimension, int across) -> std::optional<cv::Range> {
    cv::Mat counts;
    cv::reduce(ink, counts, dimension, cv::REDUCE_SUM, CV_32F);
    counts = counts.reshape(1, 1);
    cv::blur(counts, counts, cv::Size(window, 1), cv::Point(-1, -1), cv::BORDER_CONSTANT);
    std::optional<cv::Range> range;
    for (int i = 0; i < counts.cols; ++i) {
      if (counts.at<float>(i) < kMinWritingInRow * across * 255) continue;
      if (!range) range = cv::Range(i, i + 1);
      range->end = i + 1;
    }
    return range;
  };
  const auto rows = extent(1, ink.cols);
  const auto columns = extent(0, ink.rows);
  if (!rows || !columns) return std::nullopt;
  const cv::Rect box(columns->start, rows->start, columns->size(), rows->size());
  if (box.area() < kMinBlockShare * static_cast<double>(work.total())) return std::nullopt;
  std::vector<cv::Point> inked;
  cv::findNonZero(ink(box), inked);
  cv::RotatedRect block = cv::minAreaRect(inked);
  const bool wide = block.size.width >= block.size.height;
  const float height = std::min(block.size.width, block.size.height);
  const double aspect = std::max(block.size.width, block.size.height) / std::max(1.0f, height);
  if (aspect < kMinBlockAspect || aspect > kMaxBlockAspect) return std::nullopt;
  const auto cardHeight = static_cast<float>(height / kContentHeightShare);
  const float cardWidth = cardHeight * kCardWidth / kCardHeight;
  block.center += cv::Point2f(box.tl());
  block.size = wide ? cv::Size2f(cardWidth, cardHeight) : cv::Size2f(cardHeight, cardWidth);
  std::array<cv::Point2f, 4> corners;
  block.points(corners.data());
  const CardCorners card = ordered(corners);
  // A page of writing alone (a form that prints a card's labels in a card's places) has no
  // portrait: on a picture without colour nothing else tells it from a front.
  if (!showsPortrait(straightenCard(work, card, false))) return std::nullopt;
  return card;
}

}  // namespace

std::vector<CardCorners> findCardCandidates(const cv::Mat& photo, CardSearch search) {
  std::vector<CardCorners> result;
  if (photo.empty()) return result;
  const auto [work, scale] = workingCopy(photo, kWorkSide);
  if (search == CardSearch::byContent) {
    const cv::Mat ink = writingOf(work);
    auto byContent = cardsByContent(work, ink);
    if (const auto round = cardRoundAllWriting(work, ink))
      byContent.insert(byContent.begin(), *round);
    for (auto corners : byContent) {
      for (auto& p : corners) p /= static_cast<float>(scale);
      const bool seen = std::any_of(result.begin(), result.end(), [&](const CardCorners& r) {
        return sameCard(r, corners, photo.size());
      });
      if (!seen) result.push_back(corners);
    }
    return result;
  }
  cv::Mat grey;
  cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
  // A one-pixel dark frame, so a card that touches the picture's edge still has an outline.
  cv::copyMakeBorder(grey, grey, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));

  const double minArea = kMinAreaShare * work.cols * work.rows;
  const cv::Mat openKernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
  Outlines found;
  cv::Mat binary;
  cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::morphologyEx(binary, binary, cv::MORPH_OPEN, openKernel);
  collect(binary, minArea, found);
  if (search == CardSearch::thorough) {
    for (int level : kFixedThresholds) {
      cv::threshold(grey, binary, level, 255, cv::THRESH_BINARY);
      cv::morphologyEx(binary, binary, cv::MORPH_OPEN, openKernel);
      collect(binary, minArea, found);
    }
    cv::Mat edges;
    cv::Canny(grey, edges, 40, 120);
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    collect(edges, minArea, found, Holes::outlined);
    // On printed paper the page's lines run into the card's outline: closing the picture wipes
    // out thin dark marks (print, the card's own text), leaving the card and its shadow.
    cv::Mat closed;
    cv::morphologyEx(grey, closed, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    for (int polarity : {cv::THRESH_BINARY, cv::THRESH_BINARY_INV}) {
      cv::threshold(closed, binary, 0, 255, polarity | cv::THRESH_OTSU);
      cv::morphologyEx(binary, binary, cv::MORPH_OPEN, openKernel);
      collect(binary, minArea, found);
    }
    // A white card on bright printed paper may differ from the page in no grey level, yet the
    // card's ground is a little bluer than paper: how much bluer than red each pixel is.
    std::vector<cv::Mat> channels;
    cv::split(work, channels);
    cv::Mat blueness;
    cv::addWeighted(channels[0], 1.0, channels[2], -1.0, 128, blueness, CV_8U);
    cv::GaussianBlur(blueness, blueness, cv::Size(9, 9), 0);
    // Thresholded before the dark frame goes round it, which would pull Otsu's level down.
    cv::threshold(blueness, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::copyMakeBorder(binary, binary, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::morphologyEx(binary, binary, cv::MORPH_OPEN, openKernel);
    collect(binary, minArea, found);
    // Glare takes the blue out of the card's ground, and the labels' strong blue lifts Otsu's
    // level: a level just above the backdrop's (the median: the card takes less than half of a
    // photograph), with the broken ground joined up again.
    const int backdropBlueness = levelAtRank(blueness, blueness.total() / 2);
    cv::threshold(blueness, binary, backdropBlueness + kMinBluenessOverBackdrop, 255,
                  cv::THRESH_BINARY);
    cv::copyMakeBorder(binary, binary, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::morphologyEx(binary, binary, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(31, 31)));
    cv::morphologyEx(binary, binary, cv::MORPH_OPEN, openKernel);
    collect(binary, minArea, found);
    collectTogether(binary, minArea, kMinPieceShare * minArea, found);
    // Its faint outline, filled, without the marks that touch it from outside.
    cv::Canny(closed, edges, 15, 45);
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(edges, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Mat filled = cv::Mat::zeros(edges.size(), CV_8U);
    cv::drawContours(filled, outlines, -1, cv::Scalar(255), cv::FILLED);
    cv::morphologyEx(filled, filled, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(21, 21)));
    collect(filled, minArea, found);
    // A pale card on a pale page (a screenshot) has an edge of a few levels, too faint for the
    // edges above, but its whole ground differs from the page's one colour.
    const cv::Mat apart = differentFromPage(work);
    if (!apart.empty()) collect(apart, minArea, found);
  }

  const auto largerFirst = [](const CardCorners& a, const CardCorners& b) {
    return area(a) > area(b);
  };
  std::sort(found.seen.begin(), found.seen.end(), largerFirst);
  std::sort(found.guessed.begin(), found.guessed.end(), largerFirst);
  found.seen.insert(found.seen.end(), found.guessed.begin(), found.guessed.end());
  for (auto& corners : found.seen) {
    for (auto& p : corners) p = (p - cv::Point2f(1, 1)) / static_cast<float>(scale);
    const bool seen = std::any_of(result.begin(), result.end(), [&](const CardCorners& r) {
      return sameCard(r, corners, photo.size());
    });
    if (!seen) result.push_back(corners);
  }
  // The picture's own frame, for scans and crops of the card alone.
  const float w = static_cast<float>(photo.cols), h = static_cast<float>(photo.rows);
  const CardCorners frame = ordered({cv::Point2f(0, 0), {w, 0}, {w, h}, {0, h}});
  if (cardShaped(frame) && std::none_of(result.begin(), result.end(), [&](const CardCorners& r) {
        return sameCard(r, frame, photo.size());
      })) {
    result.push_back(frame);
  }
  return result;
}

std::vector<cv::Rect> writingBlocks(const cv::Mat& photo) {
  std::vector<cv::Rect> blocks;
  if (photo.empty()) return blocks;
  const auto [work, scale] = workingCopy(photo, kWorkSide);
  const cv::Mat ink = writingOf(work);
  for (const double share : kJoiningShares) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(joinedWriting(ink, share), contours, cv::RETR_EXTERNAL,
                     cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours) {
      const cv::Rect box = cv::boundingRect(contour);
      blocks.emplace_back(cvRound(box.x / scale), cvRound(box.y / scale),
                          cvRound(box.width / scale), cvRound(box.height / scale));
    }
  }
  return blocks;
}

std::vector<CardCorners> printedOutlines(const cv::Mat& photo, cv::Size2f card) {
  std::vector<CardCorners> outlines;
  if (photo.empty()) return outlines;
  // Finer than the other searches: shrunk further, a thin pale line fades into the paper.
  const auto [work, scale] = workingCopy(photo, kOutlineWorkSide);
  cv::Mat grey;
  cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
  cv::Mat ink;
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 15,
                        kOutlineContrast);
  // A copy's faint line breaks up here and there by a pixel.
  cv::morphologyEx(ink, ink, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  cv::findContours(ink, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  const double longSide = std::max(card.width, card.height) * scale;
  const double shortSide = std::min(card.width, card.height) * scale;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (hierarchy[i][3] < 0) continue;  // the outside of a mark, not the inside of a line
    const cv::RotatedRect box = cv::minAreaRect(contours[i]);
    const double boxLong = std::max(box.size.width, box.size.height);
    const double boxShort = std::min(box.size.width, box.size.height);
    if (std::abs(boxLong / longSide - 1) > kPrintedOutlineTolerance ||
        std::abs(boxShort / shortSide - 1) > kPrintedOutlineTolerance ||
        cv::contourArea(contours[i]) < kMinPrintedOutlineFill * boxLong * boxShort) {
      continue;
    }
    std::array<cv::Point2f, 4> corners;
    box.points(corners.data());
    for (auto& p : corners) p /= static_cast<float>(scale);
    outlines.push_back(ordered(corners));
  }
  return outlines;
}

bool sameCard(const CardCorners& a, const CardCorners& b, cv::Size photoSize) {
  const double tolerance = 0.02 * std::hypot(photoSize.width, photoSize.height);
  for (int i = 0; i < 4; ++i) {
    if (distance(a[i], b[i]) > tolerance) return false;
  }
  return true;
}

cv::Mat straightenCard(const cv::Mat& photo, const CardCorners& corners, bool upsideDown) {
  const cv::Point2f target[4] = {{0, 0},
                                 {static_cast<float>(kCardWidth), 0},
                                 {static_cast<float>(kCardWidth), static_cast<float>(kCardHeight)},
                                 {0, static_cast<float>(kCardHeight)}};
  const cv::Mat transform = cv::getPerspectiveTransform(corners.data(), target);
  cv::Mat card;
  cv::warpPerspective(photo, card, transform, cv::Size(kCardWidth, kCardHeight), cv::INTER_LINEAR,
                      cv::BORDER_REPLICATE);
  if (upsideDown) cv::rotate(card, card, cv::ROTATE_180);
  return card;
}

}  // namespace idr::offline
