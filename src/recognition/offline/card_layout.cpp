#include "recognition/offline/card_layout.h"

#include <algorithm>
#include <array>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "recognition/offline/pixel_levels.h"

namespace idr::offline {

namespace {

cv::Rect areaRect(CardArea area) {
  switch (area) {
    case CardArea::name:
      return {138, 40, 414, 80};  // right of the label, left of the portrait
    case CardArea::ethnicity:
      return {336, 120, 150, 60};  // right of its label, on the line of 性别
    case CardArea::birth:
      return {138, 190, 360, 60};
    case CardArea::address:
      return {138, 258, 420, 150};  // up to three lines
    case CardArea::number:
      return {200, 418, 646, 84};  // right of its label, wherever a layout starts the number
  }
  return {};
}

// Minimum difference between paper and ink, in grey levels, for the area to count as written.
constexpr double kMinContrast = 45;
// Straight lines of ink at least this long (pixels on the card) are edges, not characters.
constexpr int kMinRuleLength = 80;
constexpr int kMinRuleHeight = 50;
// Ink this close to the area's side (pixels) touches it.
constexpr int kSideTolerance = 1;
// Writing at least this much darker than the paper after a line's end is a fainter part of it,
// looked for up to this many of the line's heights further on; at least this many of the band's
// heights of such pixels are strokes, not a speck.
constexpr double kFaintContrast = 25;
constexpr int kFaintReach = 2;
constexpr int kMinFaintPixels = 2;
// A label's last character reaches at most this far into the area of its field (pixels); the
// field's first character starts further in.
constexpr int kLabelTailReach = 48;
// How much further down a name's place reaches when the name runs out of its bottom (pixels):
// most of a name's height, less than the gap down to the next line.
constexpr int kNameDrop = 30;
// How much further left it reaches when the name starts at its left side: a layout that sets the
// field a little further left, or a card straightened a little large, puts the name's first
// stroke there, and the label stands further off.
constexpr int kNameReachLeft = 24;

struct Run {
  int begin;
  int end;  // one past the last
};

// Stretches of indices whose count is above zero, joining those less than `gap` apart.
std::vector<Run> runs(const std::vector<int>& counts, int minCount, int gap) {
  std::vector<Run> out;
  for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
    if (counts[i] < minCount) continue;
    if (!out.empty() && i - out.back().end < gap) {
      out.back().end = i + 1;
    } else {
      out.push_back({i, i + 1});
    }
  }
  return out;
}

// The area's dark ink without specks, or an empty picture when the area holds no writing.
cv::Mat inkOf(const cv::Mat& region) {
  // The brightest channel: black ink is dark in all three, the blue labels are not.
  std::vector<cv::Mat> channels;
  cv::split(region, channels);
  cv::Mat level = cv::max(cv::max(channels[0], channels[1]), channels[2]);
  cv::Mat ink;
  const double threshold =
      cv::threshold(level, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  const double paper = cv::mean(level, ~ink)[0];
  const double darkest = cv::mean(level, ink)[0];
  if (cv::countNonZero(ink) == 0 || paper - darkest < kMinContrast || paper - threshold < 20) {
    return {};
  }
  // Long straight lines are no writing: the card's edge, a shadow, a crease. The longest strokes
  // of the card's characters are shorter than these.
  for (const cv::Size length : {cv::Size(kMinRuleLength, 1), cv::Size(1, kMinRuleHeight)}) {
    cv::Mat rules;
    cv::morphologyEx(ink, rules, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, length));
    ink -= rules;
  }
  // Specks smaller than a stroke are noise.
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<std::uint8_t> keep(static_cast<std::size_t>(count), 0);
  for (int i = 1; i < count; ++i) keep[i] = stats.at<int>(i, cv::CC_STAT_AREA) >= 6 ? 255 : 0;
  cv::Mat kept(ink.size(), CV_8U);
  for (int y = 0; y < ink.rows; ++y) {
    const int* from = labels.ptr<int>(y);
    auto* to = kept.ptr<std::uint8_t>(y);
    for (int x = 0; x < ink.cols; ++x) to[x] = keep[from[x]];
  }
  return kept;
}

// How many rows of the band hold ink in the given columns.
int inkHeightOf(const cv::Mat& kept, Run band, Run columns) {
  int top = band.end, bottom = band.begin;
  for (int y = band.begin; y < band.end; ++y) {
    const cv::Mat row = kept.row(y).colRange(columns.begin, columns.end);
    if (cv::countNonZero(row) == 0) continue;
    top = std::min(top, y);
    bottom = y + 1;
  }
  return std::max(0, bottom - top);
}

// Whether fainter writing follows a line that ends at `lineEnd` (x on the card) in the rows of
// `rows`, within `areaRight`: strokes darker than the paper there, though lighter than the ink.
bool fadesOn(const cv::Mat& card, cv::Range rows, int lineEnd, int areaRight) {
  const int height = rows.end - rows.start;
  const int from = lineEnd + height / 4 + 1;
  const int to = std::min({areaRight, lineEnd + kFaintReach * height, card.cols});
  if (to - from < height / 2 || rows.start < 0 || rows.end > card.rows) return false;
  std::vector<cv::Mat> channels;
  cv::split(card(cv::Range(rows.start, rows.end), cv::Range(from, to)), channels);
  const cv::Mat level = cv::max(cv::max(channels[0], channels[1]), channels[2]);
  const int paper = levelAtRank(level, level.total() * 9 / 10);
  const int faint = cv::countNonZero(level < paper - kFaintContrast);
  return faint >= kMinFaintPixels * height;
}

// Which side of its area a line's ink runs into.
enum class SideReached { none, left, right };

// The line of text in one band of inked rows: its columns, without marks that stand far apart
// from the rest, cut from the card with a margin.
FieldCrop lineIn(const cv::Mat& card, CardArea area, const cv::Rect& rect, const cv::Mat& kept,
                 Run band, SideReached* reached = nullptr) {
  FieldCrop crop;
  // A place that reaches further left than the area leaves the label's tail further in.
  const int labelTailReach = kLabelTailReach + std::max(0, areaRect(area).x - rect.x);
  const int bandHeight = band.end - band.begin;
  std::vector<int> columnCounts(kept.cols, 0);
  for (int y = band.begin; y < band.end; ++y) {
    const auto* row = kept.ptr<std::uint8_t>(y);
    for (int x = 0; x < kept.cols; ++x) columnCounts[x] += row[x] != 0;
  }
  const auto columnRuns = runs(columnCounts, 1, std::max(4, bandHeight * 3 / 2));
  if (columnRuns.empty()) return crop;
  // On a grey card the label is as dark as the field: its last character may reach into the
  // area's left side, a gap apart from the field's first.
  // It is printed smaller than the field's characters.
  const auto fineRuns = runs(columnCounts, 1, std::max(3, bandHeight / 4));
  const auto shorter = [&](Run run) {
    return inkHeightOf(kept, band, run) * 20 <= bandHeight * 17;
  };
  std::size_t labelRuns =
      area != CardArea::number && fineRuns.size() >= 2 && fineRuns[0].end <= labelTailReach &&
              fineRuns[1].begin - fineRuns[0].end >= bandHeight / 4 && shorter(fineRuns[0])
          ? 1
          : 0;
  // Its two characters are set apart, so the first may reach in too, and the second stands
  // after it: smaller than the field's characters and as far from the field's first as a label
  // stands from its field, further than a name's characters stand from each other.
  while (labelRuns > 0 && labelRuns + 1 < fineRuns.size()) {
    const Run next = fineRuns[labelRuns];
    if (next.begin > labelTailReach || !shorter(next) ||
        (next.end - next.begin) * 20 > bandHeight * 17 ||
        fineRuns[labelRuns + 1].begin - next.end < bandHeight / 2) {
      break;
    }
    ++labelRuns;
  }
  const bool labelTail = labelRuns > 0;
  if (labelTail) {
    for (int x = 0; x < fineRuns[labelRuns - 1].end; ++x) columnCounts[x] = 0;
  }
  const auto fieldRuns =
      labelTail ? runs(columnCounts, 1, std::max(4, bandHeight * 3 / 2)) : columnRuns;
  if (fieldRuns.empty()) return crop;
  Run line = *std::max_element(fieldRuns.begin(), fieldRuns.end(),
                               [](Run a, Run b) { return a.end - a.begin < b.end - b.begin; });
  // The birth date's numbers stand apart, with the blue 年 月 日 between them; glare may break an
  // address line, whose every character counts.
  if (area == CardArea::birth || area == CardArea::address) {
    line = {fieldRuns.front().begin, fieldRuns.back().end};
  }
  const bool left = line.begin <= kSideTolerance;
  crop.reachesSide = left || line.end >= kept.cols - kSideTolerance;
  if (reached) {
    *reached = left ? SideReached::left : crop.reachesSide ? SideReached::right : SideReached::none;
  }
  // The date ends in a blue 日: the recogniser is surer of the last digit when it sees it whole.
  if (area == CardArea::birth) line.end = std::min(kept.cols, line.end + bandHeight);

  crop.inkWidth = line.end - line.begin;
  crop.inkHeight = bandHeight;
  if (area == CardArea::address) {
    crop.fadesOn = fadesOn(card, cv::Range(rect.y + band.begin, rect.y + band.end),
                           rect.x + line.end, rect.x + rect.width);
  }
  const int marginX = bandHeight * 3 / 10 + 2;
  const int marginY = bandHeight / 4 + 2;
  cv::Rect box(rect.x + line.begin - marginX, rect.y + band.begin - marginY,
               crop.inkWidth + 2 * marginX, bandHeight + 2 * marginY);
  box &= cv::Rect(0, 0, card.cols, card.rows);
  crop.line = card(box).clone();
  crop.box = box;
  return crop;
}

// The bands of inked rows at least `minHeight` tall, top to bottom.
// Rows closer than `gap` join: the strokes of one character leave gaps of their own.
std::vector<Run> bandsOf(const cv::Mat& kept, int minHeight, int gap) {
  std::vector<int> rowCounts(kept.rows);
  for (int y = 0; y < kept.rows; ++y) rowCounts[y] = cv::countNonZero(kept.row(y));
  auto bands = runs(rowCounts, 2, gap);
  std::erase_if(bands, [&](Run r) { return r.end - r.begin < minHeight; });
  return bands;
}

}  // namespace

FieldCrop cropField(const cv::Mat& card, CardArea area) {
  cv::Rect rect = areaRect(area) & cv::Rect(0, 0, card.cols, card.rows);
  bool lowered = false;
  bool widened = false;
  for (;;) {
    if (rect.empty()) return {};
    const cv::Mat kept = inkOf(card(rect));
    if (kept.empty()) return {};
    // The text line is the tallest band of inked rows.
    const auto bands = bandsOf(kept, 6, std::max(4, kept.rows / 8));
    if (bands.empty()) return {};
    const Run band = *std::max_element(
        bands.begin(), bands.end(), [](Run a, Run b) { return a.end - a.begin < b.end - b.begin; });
    const bool cutBelow = band.end >= kept.rows - kSideTolerance;
    // A layout that prints the name lower runs it out of the bottom of its place, and only its
    // top would be read: the place reaches further down, short of the line of 性别 below.
    if (area == CardArea::name && cutBelow && !lowered) {
      rect = cv::Rect(rect.x, rect.y, rect.width, rect.height + kNameDrop) &
             cv::Rect(0, 0, card.cols, card.rows);
      lowered = true;
      continue;
    }
    SideReached reached = SideReached::none;
    FieldCrop crop = lineIn(card, area, rect, kept, band, &reached);
    // A name that starts at the left side of its place: the place reaches further left, short
    // of the label, and a name that still starts there is cut.
    if (area == CardArea::name && reached == SideReached::left && !widened && rect.x > 0) {
      const int left = std::max(0, rect.x - kNameReachLeft);
      rect = cv::Rect(left, rect.y, rect.width + rect.x - left, rect.height);
      widened = true;
      continue;
    }
    // Still cut: what was read is part of the line.
    crop.reachesSide = crop.reachesSide || (area == CardArea::name && cutBelow);
    return crop;
  }
}

std::vector<cv::Mat> cropInkRuns(const cv::Mat& card, CardArea area) {
  const FieldCrop crop = cropField(card, area);
  if (crop.line.empty()) return {};
  const cv::Rect rect = areaRect(area) & cv::Rect(0, 0, card.cols, card.rows);
  const cv::Mat kept = inkOf(card(rect));
  // The crop's band of rows inside the area, and the runs of inked columns along it; the digits
  // of one number stand closer than half a digit's height.
  const int bandTop = crop.box.y + crop.box.height / 2 - crop.inkHeight / 2 - rect.y;
  const Run band{std::max(0, bandTop), std::min(kept.rows, bandTop + crop.inkHeight)};
  std::vector<int> columnCounts(kept.cols, 0);
  for (int y = band.begin; y < band.end; ++y) {
    const auto* row = kept.ptr<std::uint8_t>(y);
    for (int x = 0; x < kept.cols; ++x) columnCounts[x] += row[x] != 0;
  }
  const int margin = crop.inkHeight * 3 / 10 + 2;
  std::vector<cv::Mat> pieces;
  for (const Run run : runs(columnCounts, 1, std::max(3, crop.inkHeight / 2))) {
    const cv::Rect piece = cv::Rect(rect.x + run.begin - margin, crop.box.y,
                                    run.end - run.begin + 2 * margin, crop.box.height) &
                           cv::Rect(0, 0, card.cols, card.rows);
    if (!piece.empty()) pieces.push_back(card(piece).clone());
  }
  return pieces;
}

FieldCrop cropBand(const cv::Mat& card, CardArea area) {
  FieldCrop crop = cropField(card, area);
  if (crop.line.empty()) return crop;
  const cv::Rect rect = areaRect(area) & cv::Rect(0, 0, card.cols, card.rows);
  // The crop's rows, across the whole area.
  const int top = crop.box.y;
  crop.box =
      cv::Rect(rect.x, top, rect.width, crop.box.height) & cv::Rect(0, 0, card.cols, card.rows);
  crop.line = card(crop.box).clone();
  return crop;
}

std::array<cv::Mat, 2> splitAtMiddleGap(const cv::Mat& line) {
  if (line.cols < 8) return {line.clone(), cv::Mat()};
  cv::Mat grey;
  cv::cvtColor(line, grey, cv::COLOR_BGR2GRAY);
  cv::Mat columnDarkness;
  cv::reduce(255 - grey, columnDarkness, 0, cv::REDUCE_SUM, CV_32S);
  const int from = line.cols * 2 / 5;
  const int to = line.cols * 3 / 5;
  int cut = line.cols / 2;
  for (int x = from; x < to; ++x) {
    if (columnDarkness.at<int>(0, x) < columnDarkness.at<int>(0, cut)) cut = x;
  }
  // Cut exactly there: an overlap could show the edge of a digit twice.
  return {line(cv::Rect(0, 0, cut, line.rows)).clone(),
          line(cv::Rect(cut, 0, line.cols - cut, line.rows)).clone()};
}

std::vector<FieldCrop> cropLines(const cv::Mat& card, CardArea area) {
  std::vector<FieldCrop> lines;
  const cv::Rect rect = areaRect(area) & cv::Rect(0, 0, card.cols, card.rows);
  if (rect.empty()) return lines;
  const cv::Mat kept = inkOf(card(rect));
  if (kept.empty()) return lines;
  // The address's lines stand a third of a line apart.
  for (const Run band : bandsOf(kept, 10, 5)) {
    FieldCrop line = lineIn(card, area, rect, kept, band);
    if (!line.line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace idr::offline
