/*
 * Implements Text, a GB 18030 byte string with no zero byte and with 1-based byte positions.
 * Cutting (left, right, mid, byteAt) works on raw bytes and may split a character. find, findLast,
 * split and replaced all go through findAtBoundary, which accepts a match only where a character
 * starts. Character starts are found by walking forward with characterLength from a known
 * boundary, because a trail byte alone cannot be told from a lead or ASCII byte. Public
 * constructors cut at the first zero byte, while builders that already hold zero-free bytes assign
 * s_ directly.
 */
#include "text/text.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

#include "text/ascii.h"

namespace idr {

namespace {

// Only the lead byte is checked: 0x81 followed by 'A' is still read as one two-byte character.
bool isLeadByte(unsigned char c) {
  return c >= 0x80;
}

bool isFourByteLead(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

bool isFourByteSecond(unsigned char c) {
  return c >= 0x30 && c <= 0x39;
}

// Bytes of the character that starts at i: four for a GB 18030 four-byte sequence (lead, digit,
// lead, digit), two for any other lead byte with a byte after it, else one.
std::size_t characterLength(std::string_view s, std::size_t i) {
  const auto at = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // A lead byte in the last position stands alone, so a walk never steps past the end.
  if (!isLeadByte(at(i)) || i + 1 >= s.size()) return 1;
  // All four bytes must be present: "\x81\x30\x81\x30" is four bytes long, but "\x81\x30" at the
  // end is a two-byte character.
  if (i + 3 < s.size() && isFourByteLead(at(i)) && isFourByteSecond(at(i + 1)) &&
      isFourByteLead(at(i + 2)) && isFourByteSecond(at(i + 3)))
    return 4;
  return 2;
}

unsigned char foldAscii(unsigned char c) {
  return static_cast<unsigned char>(asciiLower(static_cast<char>(c)));
}

bool equalAt(std::string_view hay, std::size_t pos, std::string_view needle, bool ignoreCase) {
  // The caller guarantees pos + needle.size() <= hay.size(), since candidates beyond `last` are
  // refused before this is called.
  if (!ignoreCase) return std::memcmp(hay.data() + pos, needle.data(), needle.size()) == 0;
  // Letters are folded only where they are characters of their own: the second byte of a
  // two-byte character may be a letter's byte and is compared as it is.
  for (std::size_t i = 0; i < needle.size();) {
    // Lengths are measured in the needle; a match starts on a haystack boundary, so equal bytes
    // give the same split.
    const std::size_t length = characterLength(needle, i);
    if (length == 1) {
      if (foldAscii(hay[pos + i]) != foldAscii(needle[i])) return false;
    } else if (std::memcmp(hay.data() + pos + i, needle.data() + i, length) != 0) {
      return false;
    }
    i += length;
  }
  return true;
}

// Byte offset of the next candidate for a match at or after `from`: the first byte of the
// needle (either case when ignoring case). Character boundaries are checked by the caller.
std::size_t nextCandidate(std::string_view hay, std::size_t from, unsigned char first,
                          bool ignoreCase) {
  if (from >= hay.size()) return std::string_view::npos;
  // Only an ASCII letter needs a two-case scan; for "Key" ignoring case, both 'k' and 'K' bytes
  // are candidates.
  const bool isLetter = foldAscii(first) >= 'a' && foldAscii(first) <= 'z';
  if (!ignoreCase || !isLetter) {
    const void* hit = std::memchr(hay.data() + from, first, hay.size() - from);
    return hit ? static_cast<const char*>(hit) - hay.data() : std::string_view::npos;
  }
  const unsigned char lower = foldAscii(first);
  const unsigned char upper = lower - ('a' - 'A');
  for (std::size_t i = from; i < hay.size(); ++i) {
    const auto c = static_cast<unsigned char>(hay[i]);
    if (c == lower || c == upper) return i;
  }
  return std::string_view::npos;
}

// Finds the needle at a character boundary at or after the boundary `from` (0-based).
// Walks characters only up to each candidate found by memchr, so the cost stays linear.
std::size_t findAtBoundary(std::string_view hay, std::string_view needle, std::size_t from,
                           bool ignoreCase) {
  if (needle.empty() || needle.size() > hay.size()) return std::string_view::npos;
  // last is the latest offset at which the needle still fits.
  const std::size_t last = hay.size() - needle.size();
  std::size_t boundary = from;  // always a character boundary
  const auto first = static_cast<unsigned char>(needle[0]);
  while (boundary <= last) {
    std::size_t candidate = nextCandidate(hay, boundary, first, ignoreCase);
    if (candidate == std::string_view::npos || candidate > last) return std::string_view::npos;
    // A candidate inside a character is stepped over. For hay "\xB0\x41A" and needle "A",
    // candidate 1 is the trail byte, boundary jumps 0 to 2, and the next search finds 2.
    while (boundary < candidate) {
      boundary += characterLength(hay, boundary);
    }
    if (boundary == candidate && equalAt(hay, boundary, needle, ignoreCase)) return boundary;
    // Boundary only moves forward, so each haystack byte is walked once.
    if (boundary == candidate) {
      boundary += characterLength(hay, boundary);
    }
  }
  return std::string_view::npos;
}

// Byte offset of the character boundary at or after a 1-based start position.
std::size_t boundaryAtOrAfter(std::string_view s, int start) {
  if (start <= 1) return 0;
  const auto target = static_cast<std::size_t>(start - 1);
  std::size_t i = 0;
  while (i < target && i < s.size()) i += characterLength(s, i);
  return i;
}

bool isFullWidthSpace(std::string_view s, std::size_t i) {
  return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xA1 &&
         static_cast<unsigned char>(s[i + 1]) == 0xA1;
}

}  // namespace

Text::Text(const char* s) {
  // A null pointer gives the empty text, the same value as "".
  if (s) s_ = s;
}

Text::Text(std::string_view s) {
  // Cutting here keeps the class free of zero bytes, so strlen(c_str()) always equals length().
  const auto zero = s.find('\0');
  s_ = std::string(zero == std::string_view::npos ? s : s.substr(0, zero));
}

Text::Text(std::string&& s) : s_(std::move(s)) {
  const auto zero = s_.find('\0');
  if (zero != std::string::npos) s_.resize(zero);
}

std::uint8_t Text::byteAt(int position) const {
  // A Text holds no zero byte, so 0 can only mean a position outside the text.
  if (position < 1 || position > length()) return 0;
  return static_cast<std::uint8_t>(s_[position - 1]);
}

Text Text::left(int count) const {
  if (count <= 0) return {};
  // substr clamps a count past the end; a cut can split a two-byte character.
  return Text(std::string_view(s_).substr(0, static_cast<std::size_t>(count)));
}

Text Text::right(int count) const {
  if (count <= 0) return {};
  if (count >= length()) return *this;
  return Text(std::string_view(s_).substr(s_.size() - static_cast<std::size_t>(count)));
}

Text Text::mid(int position, int count) const {
  if (count <= 0) return {};
  if (position < 1) position = 1;
  // A position below 1 is clamped, so mid(0, 3) of "abcdef" gives "abc".
  if (position > length()) return {};
  return Text(std::string_view(s_).substr(position - 1, static_cast<std::size_t>(count)));
}

Text Text::mid(int position) const {
  if (position < 1) position = 1;
  if (position > length()) return {};
  return Text(std::string_view(s_).substr(position - 1));
}

int Text::find(const Text& what, int start, bool ignoreCase) const {
  // An empty needle is found at 1 in any non-empty text.
  if (what.empty()) return empty() ? -1 : 1;
  const std::size_t from = boundaryAtOrAfter(s_, start);
  const std::size_t at = findAtBoundary(s_, what.s_, from, ignoreCase);
  return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

int Text::findLast(const Text& what, bool ignoreCase) const {
  if (what.empty()) return empty() ? -1 : 1;
  int found = -1;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = findAtBoundary(s_, what.s_, from, ignoreCase);
    if (at == std::string_view::npos) return found;
    found = static_cast<int>(at) + 1;
    // The search resumes one character into the match, so overlaps count: "aaa" searched for "aa"
    // gives 2.
    from = at + characterLength(s_, at);
  }
}

std::vector<Text> Text::split(const Text& separator) const {
  std::vector<Text> pieces;
  if (empty()) return pieces;
  if (separator.empty()) {
    pieces.push_back(*this);
    return pieces;
  }
  std::size_t from = 0;
  while (true) {
    const std::size_t at = findAtBoundary(s_, separator.s_, from, false);
    if (at == std::string_view::npos) {
      // Separators in a row still give empty pieces: "a,,b," yields "a", "", "b".
      if (from < s_.size()) pieces.emplace_back(std::string_view(s_).substr(from));
      return pieces;
    }
    pieces.emplace_back(std::string_view(s_).substr(from, at - from));
    // Resuming after the separator means matches never overlap.
    from = at + separator.s_.size();
  }
}

Text Text::replaced(const Text& what, const Text& with, int count) const {
  if (what.empty() || empty() || count == 0) return *this;
  std::string out;
  out.reserve(s_.size());
  std::size_t from = 0;
  int done = 0;
  while (count < 0 || done < count) {
    const std::size_t at = findAtBoundary(s_, what.s_, from, false);
    if (at == std::string_view::npos) break;
    out.append(s_, from, at - from);
    out += with.s_;
    // Resuming in s_ after the match means `with` is never searched.
    from = at + what.s_.size();
    ++done;
  }
  out.append(s_, from, std::string::npos);
  Text result;
  result.s_ = std::move(out);
  return result;
}

Text Text::trimmed() const {
  std::string_view v = s_;
  while (!v.empty()) {
    if (v.front() == ' ') {
      v.remove_prefix(1);
    } else if (isFullWidthSpace(v, 0)) {
      v.remove_prefix(2);
    } else {
      break;
    }
  }
  while (!v.empty()) {
    if (v.back() == ' ') {
      v.remove_suffix(1);
    } else if (v.size() >= 2 && isFullWidthSpace(v, v.size() - 2)) {
      // Only when those two bytes form a character of their own, not the tail of another.
      std::size_t i = 0;
      while (i < v.size() - 2) i += characterLength(v, i);
      if (i != v.size() - 2) break;
      v.remove_suffix(2);
    } else {
      break;
    }
  }
  return Text(v);
}

Text Text::toUpper() const {
  // Every byte goes through asciiUpper, trail bytes of two-byte characters included.
  Text result = *this;
  for (auto& c : result.s_) {
    c = asciiUpper(c);
  }
  return result;
}

Text Text::toLower() const {
  Text result = *this;
  for (auto& c : result.s_) {
    c = asciiLower(c);
  }
  return result;
}

long long Text::toInteger() const {
  const std::string_view v = s_;
  std::size_t i = 0;
  auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < v.size()) {
    if (isBlank(v[i])) {
      ++i;
    } else if (isFullWidthSpace(v, i)) {
      i += 2;
    } else {
      break;
    }
  }
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
    negative = v[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so that the most negative value fits; saturate.
  constexpr long long kMin = std::numeric_limits<long long>::min();
  long long value = 0;
  bool overflow = false;
  while (i < v.size()) {
    int digit = -1;
    const auto c = static_cast<unsigned char>(v[i]);
    if (c >= '0' && c <= '9') {
      digit = c - '0';
      i += 1;
    } else if (c == 0xA3 && i + 1 < v.size() && static_cast<unsigned char>(v[i + 1]) >= 0xB0 &&
               static_cast<unsigned char>(v[i + 1]) <= 0xB9) {
      digit = static_cast<unsigned char>(v[i + 1]) - 0xB0;
      i += 2;
    } else {
      break;
    }
    // This tests whether value * 10 - digit would fall below kMin. With value -922337203685477580,
    // digit 8 reaches kMin exactly, and digit 9 overflows. Later digits are still consumed.
    if (value < (kMin + digit) / 10) {
      overflow = true;
    } else {
      value = value * 10 - digit;
    }
  }
  if (overflow) return negative ? kMin : std::numeric_limits<long long>::max();
  if (negative) return value;
  // A positive 9223372036854775808 accumulates to kMin and saturates instead of being negated.
  return value == kMin ? std::numeric_limits<long long>::max() : -value;
}

Text Text::join(const std::vector<Text>& pieces, const Text& separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += separator.s_;
    out += pieces[i].s_;
  }
  Text result;
  result.s_ = std::move(out);
  return result;
}

Text Text::fromBytesWithoutZero(std::string&& bytes) {
  // The check runs only when NDEBUG is not defined.
  assert(bytes.find('\0') == std::string::npos);
  Text result;
  result.s_ = std::move(bytes);
  return result;
}

Text Text::fromInteger(long long value) {
  return Text(std::to_string(value));
}

std::ostream& operator<<(std::ostream& out, const Text& text) {
  out << '"';
  for (unsigned char c : text.view()) {
    // The backslash is also written as \x5C, so every escape in the output is unambiguous.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out << static_cast<char>(c);
    } else {
      out << "\\x" << kHexDigits[c >> 4] << kHexDigits[c & 15];
    }
  }
  return out << '"';
}

Text concat(std::initializer_list<Text> parts) {
  std::size_t size = 0;
  for (const auto& p : parts) size += p.str().size();
  std::string out;
  out.reserve(size);
  for (const auto& p : parts) out += p.str();
  return Text(out);
}

long long truncateToInteger(double value) {
  if (std::isnan(value)) return 0;
  // 9.2233720368547758e18 is 2^63; converting a value at or beyond the long long range is
  // undefined, so those values are clamped first.
  if (value >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(value);  // conversion truncates toward zero
}

}  // namespace idr
