#include "recognition/offline/name_check.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "recognition/offline/field_words.h"
#include "recognition/offline/utf8_text.h"
#include "recognition/person_name.h"
#include "text/encodings.h"

namespace idr::offline {

namespace {

constexpr char32_t kMiddleDot = 0xB7;
constexpr float kMinDotConfidence = 0.5f;

bool isHan(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F) || c == 0x3007;
}

// Width of a character in ems as the card's typeface sets it: Han characters are square, the
// middle dot, digits and Latin letters narrow.
double emWidth(char32_t c) {
  // The middle dot is set narrow in some faces and as wide as a Han character in others.
  if (c == kMiddleDot) return 0.7;
  if (isHan(c) || (c >= 0xA000 && c <= 0xA48C)) return 1.0;
  if (c >= '0' && c <= '9') return 0.5;
  return 0.6;
}

constexpr char32_t kTraditionalForms[] = {
#include "recognition/offline/traditional_forms.inc"
};

bool isTraditionalForm(char32_t c) {
  return std::binary_search(std::begin(kTraditionalForms), std::end(kTraditionalForms), c);
}

bool isLookAlike(char32_t c) {
  static constexpr char32_t kLookAlikes[] = {U'赞', U'绣', U'细', U'韦', U'睛', U'验'};
  return std::find(std::begin(kLookAlikes), std::end(kLookAlikes), c) != std::end(kLookAlikes);
}

char32_t unifiedDot(char32_t c) {
  switch (c) {
    case 0x2022:  // bullet
    case 0x2027:  // hyphenation point
    case 0x22C5:  // dot operator
    case 0x30FB:  // katakana middle dot
    case 0xFF65:  // half-width katakana middle dot
    case 0x2219:  // bullet operator
      return kMiddleDot;
    default:
      return c;
  }
}

// The least probability among the name's letters. The middle dot between two parts of a name is
// a mark the recogniser is rarely as sure of as of a letter, and its place is checked by the
// name's form; it only needs to be more likely than not.
float lowestLetterConfidence(const RecognisedLine& line) {
  float lowest = 1.0f;
  for (const auto& c : line.characters) {
    bool dot = false;
    for (const char32_t cp : codePoints(c.utf8)) dot = dot || unifiedDot(cp) == kMiddleDot;
    if (dot && c.confidence >= kMinDotConfidence) continue;
    lowest = std::min(lowest, c.confidence);
  }
  return line.characters.empty() ? 0.0f : lowest;
}

}  // namespace

bool inkFits(std::string_view utf8, const FieldCrop& crop, InkTolerance tolerance) {
  double ems = 0;
  for (const char32_t cp : codePoints(utf8)) ems += emWidth(unifiedDot(cp));
  // The tallest Han glyph nearly fills its em.
  const double emPixels =
      std::clamp(crop.inkHeight / 0.95, tolerance.minEmPixels, tolerance.maxEmPixels);
  const double inkEms = emPixels > 0 ? (crop.inkWidth + 0.1 * emPixels) / emPixels : 0;
  return std::abs(inkEms - ems) <= std::max(tolerance.minEms, tolerance.perEm * ems);
}

bool isWellFormedName(std::string_view utf8) {
  if (checkPersonNameUtf8(utf8) != NameCheck::ok) return false;
  // The dot joins two parts of a name: never first, last or twice in a row.
  const auto cps = codePoints(utf8);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] != kMiddleDot) continue;
    if (i == 0 || i + 1 == cps.size() || cps[i - 1] == kMiddleDot) return false;
  }
  return true;
}

NameVerdict judgeName(const RecognisedLine& line, const FieldCrop& crop, float minConfidence,
                      LookAlikes lookAlikes) {
  NameVerdict verdict;
  std::vector<char32_t> cps;
  for (const auto& c : line.characters) {
    for (char32_t cp : codePoints(c.utf8)) {
      if (cp == ' ') continue;  // the recogniser's space class: gaps between glyphs
      cps.push_back(unifiedDot(cp));
      verdict.readUtf8 += toUtf8(cps.back());
    }
  }
  if (cps.empty()) {
    verdict.doubt = NameDoubt::nothingRead;
    return verdict;
  }
  if (!isWellFormedName(verdict.readUtf8)) {
    verdict.doubt = NameDoubt::notAName;
    return verdict;
  }
  if (isCardWord(verdict.readUtf8)) {
    verdict.doubt = NameDoubt::cardWord;
    return verdict;
  }
  if (std::any_of(cps.begin(), cps.end(), isTraditionalForm)) {
    verdict.doubt = NameDoubt::traditionalForm;
    return verdict;
  }
  if (lowestLetterConfidence(line) < minConfidence) {
    verdict.doubt = NameDoubt::lowConfidence;
    return verdict;
  }
  if (lookAlikes == LookAlikes::doubted && std::any_of(cps.begin(), cps.end(), isLookAlike)) {
    verdict.doubt = NameDoubt::lookAlike;
    return verdict;
  }
  // The ink that was cut runs on beyond the name's place: a character there was never read,
  // and the ink cut with the rest would agree with the shorter name.
  if (crop.reachesSide) {
    verdict.doubt = NameDoubt::cutOff;
    return verdict;
  }
  // A character the recogniser does not know is usually dropped or swapped for a narrower one;
  // the ink still shows its width.
  if (!inkFits(verdict.readUtf8, crop, kNameInkTolerance)) {
    verdict.doubt = NameDoubt::inkDisagrees;
    return verdict;
  }
  const Text name = utf8ToText(Bytes(verdict.readUtf8));
  if (textToUtf8(name).view() != verdict.readUtf8) {
    verdict.doubt = NameDoubt::notRepresentable;
    return verdict;
  }
  verdict.name = name;
  return verdict;
}

}  // namespace idr::offline
