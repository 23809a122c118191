#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "recognition/cloud/service_endpoint.h"
#include "text/text.h"

namespace idr::defaults {

// The facts the window, the command line and the runs share, kept in this one place.

// The picture suffixes in the order the window's suffix list and the command line offer them;
// the first is selected at start.
inline constexpr std::array<std::string_view, 3> kPictureSuffixes{".jpg", ".png", ".bmp"};

// Initial texts of the keyword and separator boxes (UTF-8, as the window and --help show them).
inline constexpr char kIdKeywordUtf8[] = "身份证正面";
inline constexpr char kPortraitKeywordUtf8[] = "人脸";
inline constexpr char kSeparator[] = "-";

// The request limit of the service's free accounts (card requests per second).
inline constexpr int kRequestsPerSecond = 2;

// How many days run journals and the originals they keep stay in the data folder before a run
// removes them (0: for ever), and the most that may be asked for.
inline constexpr int kKeepDays = 90;
inline constexpr int kMaxKeepDays = 36500;

// The suffix at `index` of kPictureSuffixes; empty for any other index (nothing selected).
Text pictureSuffix(int index);

// Every spelling a file of that suffix may end in, letter case aside: ".jpg" also ".jpeg".
std::vector<Text> suffixSpellings(const Text& suffix);

// True when `name` is `keyword` followed by a spelling of `suffix`, ASCII letters of the suffix
// and keyword compared without case.
bool isNamed(const Text& name, const Text& keyword, const Text& suffix);

// The key pair that dropped pictures are recognised with when none is given.
KeyPair builtInKeyPair();

}  // namespace idr::defaults
