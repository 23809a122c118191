#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "text/bytes.h"

namespace idr {

// A text in GB 18030 (a superset of code page 936, GBK): bytes that end at the first zero byte.
// A byte of 0x80 or above starts a two-byte character, or a four-byte one when a digit, a lead
// byte and a digit follow it. Absent and empty are one value. Positions are 1-based
// byte positions; searches give -1 when nothing is found.
class Text {
 public:
  Text() = default;
  Text(const char* s);       // NOLINT: implicit, texts are written as literals
  Text(std::string_view s);  // NOLINT: cut at the first zero byte
  Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT
  Text(std::string&& s);                                     // NOLINT: cut at the first zero
  explicit Text(const Bytes& b) : Text(b.view()) {}

  int length() const { return static_cast<int>(s_.size()); }
  bool empty() const { return s_.empty(); }
  const std::string& str() const& { return s_; }
  std::string&& str() && { return std::move(s_); }
  std::string_view view() const { return s_; }
  const char* c_str() const { return s_.c_str(); }
  std::uint8_t byteAt(int position) const;  // 1-based; 0 outside the text
  Bytes toBytes() const { return Bytes(s_); }

  // Byte counts; a count of 0 or less gives empty text, a count beyond the end stops there.
  Text left(int count) const;
  Text right(int count) const;
  Text mid(int position, int count) const;  // from a 1-based position
  Text mid(int position) const;             // from a 1-based position to the end

  // Character-wise search: a match is tried only where a character begins.
  int find(const Text& what, int start = 1, bool ignoreCase = false) const;
  int findLast(const Text& what, bool ignoreCase = false) const;
  bool contains(const Text& what, bool ignoreCase = false) const {
    return find(what, 1, ignoreCase) > 0;
  }
  bool startsWith(const Text& prefix) const { return s_.starts_with(prefix.s_); }
  bool endsWith(const Text& suffix) const { return s_.ends_with(suffix.s_); }

  // Pieces between separators; empty text gives none, a separator at the very end gives no
  // empty last piece.
  std::vector<Text> split(const Text& separator) const;
  // Every occurrence left to right (count < 0), or the first `count`; the replacement is not
  // rescanned.
  Text replaced(const Text& what, const Text& with, int count = -1) const;
  // Removes spaces and full-width spaces (A1 A1) at both ends, nothing else.
  Text trimmed() const;
  Text toUpper() const;  // ASCII letters only
  Text toLower() const;
  // Leading decimal value after optional white space and sign; full-width digits count.
  long long toInteger() const;

  // For producers that never emit a zero byte (the encoders): takes the bytes without the scan
  // for one, which matters for texts of megabytes.
  static Text fromBytesWithoutZero(std::string&& bytes);
  static Text join(const std::vector<Text>& pieces, const Text& separator);
  static Text fromInteger(long long value);

  Text& operator+=(const Text& other) {
    s_ += other.s_;
    return *this;
  }
  friend Text operator+(Text a, const Text& b) { return a += b; }
  friend bool operator==(const Text& a, const Text& b) { return a.s_ == b.s_; }
  // Byte by byte, each byte unsigned (std::string compares char_traits<char> unsigned).
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) {
    return a.s_.compare(b.s_) <=> 0;
  }

 private:
  std::string s_;
};

// Printable bytes as they are, others as \xNN (for test failures and diagnostics).
std::ostream& operator<<(std::ostream& out, const Text& text);

// Concatenates any number of texts.
Text concat(std::initializer_list<Text> parts);

// A floating-point value turned into an integer: truncated toward zero (0 for NaN, saturated).
long long truncateToInteger(double value);

}  // namespace idr
