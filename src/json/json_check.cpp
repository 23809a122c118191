#include "json/json_check.h"

#include <string_view>

namespace idr {

namespace {

// A recursive-descent reader of the JSON grammar that only says yes or no.
class JsonChecker {
 public:
  explicit JsonChecker(std::string_view s) : s_(s) {}

  bool wholeObject() {
    skipSpace();
    if (peek() != '{' || !value(0)) return false;
    skipSpace();
    return i_ == s_.size();
  }

 private:
  static constexpr int kMaxDepth = 256;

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
        return number();
    }
  }

  bool object(int depth) {
    ++i_;  // {
    skipSpace();
    if (peek() == '}') return ++i_, true;
    for (;;) {
      skipSpace();
      if (peek() != '"' || !string()) return false;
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

  bool string() {
    ++i_;  // opening quote
    for (;;) {
      const int c = peek();
      if (c < 0x20) return false;  // end of text or a control character
      if (c == '"') return ++i_, true;
      if (c == '\\') {
        ++i_;
        const int e = peek();
        if (e == 'u') {
          ++i_;
          for (int k = 0; k < 4; ++k, ++i_)
            if (!isHex(peek())) return false;
          continue;
        }
        if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
            e != 't')
          return false;
        ++i_;
        continue;
      }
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
    if (peek() == '0') {
      ++i_;
    } else if (isDigit(peek())) {
      while (isDigit(peek())) ++i_;
    } else {
      return false;
    }
    if (peek() == '.') {
      ++i_;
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
};

}  // namespace

bool isJsonObjectText(const Text& text) {
  return JsonChecker(text.view()).wholeObject();
}

}  // namespace idr
