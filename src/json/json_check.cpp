/*
 * Decides whether a text is exactly one JSON object by recursive descent. Only a position and a
 * duplicate flag are kept, and no value is built. Strings treat bytes 0x81 to 0xFE as the lead of
 * a two-byte character, so a trailing quote or backslash byte cannot end a string or start an
 * escape. Member names are compared after being converted to UTF-16 units. A name given twice
 * marks the result duplicateMember only when the whole text is otherwise valid.
 */
#include "json/json_check.h"

#include <set>
#include <string>
#include <string_view>

#include "text/code_pages.h"

namespace idr {

namespace {

// A recursive-descent reader of the JSON grammar that only says yes or no.
class JsonChecker {
 public:
  explicit JsonChecker(std::string_view s) : s_(s) {}

  JsonShape wholeObject() {
    skipSpace();
    // A top-level array, string or number is refused before any scanning.
    if (peek() != '{' || !value(0)) return JsonShape::notAnObject;
    skipSpace();
    // Anything but white space after the closing brace, such as a second object, refuses the text.
    if (i_ != s_.size()) return JsonShape::notAnObject;
    return duplicate_ ? JsonShape::duplicateMember : JsonShape::object;
  }

 private:
  static constexpr int kMaxDepth = 256;

  // -1 at the end makes every comparison fail. The unsigned cast keeps bytes of 0x80 and up
  // positive for the lead-byte range test.
  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
  }
  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  static bool isDigit(int c) { return c >= '0' && c <= '9'; }
  static bool isHex(int c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  bool value(int depth) {
    // Bounds recursion, so deeply nested input fails instead of exhausting the stack.
    if (depth > kMaxDepth) return false;
    skipSpace();
    switch (peek()) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        // Everything else, including the end of text, is handed to number, which refuses anything
        // not starting with '-' or a digit.
        return number();
    }
  }

  bool object(int depth) {
    ++i_;  // {
    skipSpace();
    // After a comma the loop demands a quote, so a trailing comma such as {"a":1,} fails.
    if (peek() == '}') return ++i_, true;
    // Member names as the script engine compares them (escapes decoded, characters, not
    // spellings): a name given twice would be read last-wins, whichever copy was meant.
    std::set<std::string> names;
    for (;;) {
      skipSpace();
      std::string name;
      if (peek() != '"' || !string(&name)) return false;
      // Scanning goes on after a duplicate, so a later syntax error still gives notAnObject.
      if (!names.insert(name).second) duplicate_ = true;
      skipSpace();
      if (peek() != ':') return false;
      ++i_;
      if (!value(depth + 1)) return false;
      skipSpace();
      if (peek() == ',') {
        ++i_;
        continue;
      }
      if (peek() == '}') return ++i_, true;
      return false;
    }
  }

  bool array(int depth) {
    ++i_;  // [
    skipSpace();
    // In [1,] the ']' after the comma reaches number and fails.
    if (peek() == ']') return ++i_, true;
    for (;;) {
      if (!value(depth + 1)) return false;
      skipSpace();
      if (peek() == ',') {
        ++i_;
        continue;
      }
      if (peek() == ']') return ++i_, true;
      return false;
    }
  }

  // Reads a string; with `decoded`, also its value as UTF-16 units (raw text converted, escapes
  // decoded), so that two spellings of one name compare equal.
  bool string(std::string* decoded = nullptr) {
    ++i_;  // opening quote
    std::size_t rawFrom = i_;
    auto flushRaw = [&](std::size_t rawTo) {
      if (decoded == nullptr || rawTo == rawFrom) return;
      Bytes units = textToUtf16(Text(std::string(s_.substr(rawFrom, rawTo - rawFrom))));
      std::string value(units.view());
      // Drops the two bytes of the terminating zero unit, or everything if fewer remain.
      value.resize(value.size() >= 2 ? value.size() - 2 : 0);  // the terminating zero unit
      *decoded += value;
    };
    auto addUnit = [&](unsigned unit) {
      if (decoded == nullptr) return;
      *decoded += static_cast<char>(unit & 0xFF);
      *decoded += static_cast<char>(unit >> 8);
    };
    for (;;) {
      const int c = peek();
      // Also catches the end of text (-1), so an unterminated string fails.
      if (c < 0x20) return false;  // end of text or a control character
      if (c == '"') {
        flushRaw(i_);
        return ++i_, true;
      }
      if (c == '\\') {
        flushRaw(i_);
        ++i_;
        const int e = peek();
        if (e == 'u') {
          ++i_;
          unsigned unit = 0;
          for (int k = 0; k < 4; ++k, ++i_) {
            if (!isHex(peek())) return false;
            const int h = peek();
            // (h | 0x20) lower-cases a letter: 'C' becomes 'c', worth 12.
            unit = unit * 16 + static_cast<unsigned>(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
          }
          addUnit(unit);
          // Raw text resumes after the escape, so the next flush starts there.
          rawFrom = i_;
          continue;
        }
        static constexpr std::string_view kEscapes = "\"\\/bfnrt";
        static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
        const std::size_t which =
            e < 0 ? std::string_view::npos : kEscapes.find(static_cast<char>(e));
        if (which == std::string_view::npos) return false;
        addUnit(static_cast<unsigned char>(kMeanings[which]));
        ++i_;
        rawFrom = i_;
        continue;
      }
      // 0x80 and 0xFF are read as single bytes.
      if (c >= 0x81 && c <= 0xFE) {
        // Lead byte of a two-byte character: its second byte belongs to it, whatever it is.
        if (i_ + 1 >= s_.size()) return false;
        i_ += 2;
        continue;
      }
      ++i_;
    }
  }

  bool number() {
    if (peek() == '-') ++i_;
    // A leading zero ends the integer part: in "01" the '1' is left over, and the following ',' or
    // '}' check fails on it.
    if (peek() == '0') {
      ++i_;
    } else if (isDigit(peek())) {
      while (isDigit(peek())) ++i_;
    } else {
      return false;
    }
    if (peek() == '.') {
      ++i_;
      // "1." is refused, and so is "1.e5".
      if (!isDigit(peek())) return false;
      while (isDigit(peek())) ++i_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!isDigit(peek())) return false;
      while (isDigit(peek())) ++i_;
    }
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  bool duplicate_ = false;
};

}  // namespace

JsonShape jsonObjectShape(const Text& text) {
  // Checks the raw bytes of the text, which are read as GB 18030.
  return JsonChecker(text.view()).wholeObject();
}

bool isJsonObjectText(const Text& text) {
  return jsonObjectShape(text) == JsonShape::object;
}

}  // namespace idr
