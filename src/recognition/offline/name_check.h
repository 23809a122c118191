#pragma once

#include <string>

#include "recognition/offline/card_layout.h"
#include "recognition/offline/text_line_model.h"
#include "text/text.h"

namespace idr::offline {

// Why a read name is not taken. A wrong name on a renamed portrait is worse than a refusal, so
// anything doubtful is handed to a person.
enum class NameDoubt {
  none,
  nothingRead,
  notAName,  // a character that is neither a letter nor the middle dot, or too long
  cardWord,  // a label of the card, 男 or 女, or an ethnic group: what stands beside a name
  traditionalForm,   // cards print simplified characters: a look-alike of one the recogniser lacks
  lowConfidence,     // the recogniser was unsure of a character
  lookAlike,         // a character the recogniser reads for one of names' it lacks, surely or not
  inkDisagrees,      // the ink is wider or narrower than the characters read would be
  cutOff,            // the ink runs into the side of the name's place: part of it may lie beyond
  notRepresentable,  // a character the program's code page cannot hold
};

struct NameVerdict {
  NameDoubt doubt = NameDoubt::none;
  Text name;             // the name in the internal code page; empty unless accepted
  std::string readUtf8;  // what the recogniser read, normalised, for the reason text
};

// The least probability a character of an accepted name may have.
inline constexpr float kMinNameConfidence = 0.90f;

// Whether a look-alike makes the name doubtful: the recogniser reads 赞 for 赟, 绣 for 琇, 细 for
// 𬘡, 韦 or 睛 for 𬀩 and 验 for 𬌗, characters of names it lacks, often as surely as one
// it knows. A first read with one is doubted; a further look, which only confirms that read, is
// not.
enum class LookAlikes { allowed, doubted };

// A character read less surely than `minConfidence` makes the name doubtful (lowConfidence).
NameVerdict judgeName(const RecognisedLine& line, const FieldCrop& crop,
                      float minConfidence = kMinNameConfidence,
                      LookAlikes lookAlikes = LookAlikes::allowed);

// How far the ink's width may be from the characters read: at least half an em either way, and
// more on a longer line, since fonts fill their ems to different depths (a tenth more em makes a
// five-character name half an em wider). A dropped or an added character still shows: it changes
// the width by a whole em.
// The em is taken from the ink's height, within the sizes the card prints the line at on the
// straightened card: a faint or blurred copy loses the thin ends of strokes, and its ink is
// shorter than the characters are (a quarter shorter on a scan), which would make every
// character seem a quarter wider.
struct InkTolerance {
  double minEms;
  double perEm;        // share of the characters' width
  double minEmPixels;  // the line's smallest and largest em on the straightened card
  double maxEmPixels;
};
// Cards print the name at 36 to 48 pixels of a 1,000 pixel wide card (30.8 to 41 on the
// straightened card's 856); a little more above, for a card straightened a few pixels short.
inline constexpr InkTolerance kNameInkTolerance = {0.5, 0.12, 36.0 * 856 / 1000, 44.0};

// Whether the characters read (UTF-8) are as wide as the line's ink, within the tolerance: Han
// characters are square, digits, Latin letters and the middle dot narrower.
bool inkFits(std::string_view utf8, const FieldCrop& crop, InkTolerance tolerance);

// A name's text as the card prints it: 1 to 30 characters, letters of any script and the middle
// dot "·" between them. Takes UTF-8, after the middle-dot look-alikes became U+00B7.
bool isWellFormedName(std::string_view utf8);

}  // namespace idr::offline
