#include "json/wide_members.h"

#include <algorithm>
#include <array>

namespace idr {

namespace {

bool isAsciiIdentifierPart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// CJK Unified Ideographs and Extension A: letters (category Lo) that may start and continue
// an identifier. Three UTF-8 bytes each: E3 90 80 (U+3400) to E9 BF BF (U+9FFF), minus the
// range U+4DC0..U+4DFF (E4 B7 80..E4 B7 BF, hexagram symbols) between them.
bool isIdeographAt(std::string_view s, std::size_t i) {
  if (i + 2 >= s.size()) return false;
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
  const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
  if ((b0 & 0xF0) != 0xE0) return false;
  return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF);
}

// The identifier at i: its end, whether it may go in brackets and whether it holds an
// ideograph.
struct IdentifierRun {
  std::size_t end;
  bool plain;
  bool wide;
};

IdentifierRun identifierAt(std::string_view s, std::size_t i) {
  IdentifierRun run{i, true, false};
  while (run.end < s.size()) {
    const auto c = static_cast<unsigned char>(s[run.end]);
    if (isAsciiIdentifierPart(c)) {
      ++run.end;
    } else if (isIdeographAt(s, run.end)) {
      run.wide = true;
      run.end += 3;
    } else if (c >= 0x80 || c == '\\') {  // another letter, or an escape: left to the engine
      run.plain = false;
      ++run.end;
    } else {
      break;
    }
  }
  return run;
}

bool startsIdentifier(unsigned char c) {
  return (isAsciiIdentifierPart(c) && !isDigit(c)) || c >= 0x80 || c == '\\';
}

// A slash after these words starts a regular expression, not a division.
bool wordBeforeExpression(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kWords = {
      "return", "typeof", "instanceof", "in", "new",  "delete",
      "void",   "throw",  "case",       "do", "else", "yield"};
  for (std::string_view w : kWords) {
    if (w == word) return true;
  }
  return false;
}

}  // namespace

std::string bracketWideMembers(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  bool slashIsRegExp = true;  // what a "/" means at this point
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    std::size_t end = i + 1;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      // white space: what a slash means does not change
    } else if (c == '/' && next == '/') {
      end = s.find('\n', i);
      if (end == std::string_view::npos) end = s.size();
    } else if (c == '/' && next == '*') {
      end = s.find("*/", i + 2);
      end = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '\'' || c == '"') {
      while (end < s.size() && s[end] != static_cast<char>(c) && s[end] != '\n') {
        end += s[end] == '\\' ? 2 : 1;
      }
      end = end < s.size() ? end + 1 : s.size();
      slashIsRegExp = false;
    } else if (c == '/' && slashIsRegExp) {
      bool inClass = false;
      while (end < s.size() && s[end] != '\n' && (inClass || s[end] != '/')) {
        if (s[end] == '[') inClass = true;
        if (s[end] == ']') inClass = false;
        end += s[end] == '\\' ? 2 : 1;
      }
      end = end < s.size() ? end + 1 : s.size();
      while (end < s.size() && isAsciiIdentifierPart(static_cast<unsigned char>(s[end]))) ++end;
      slashIsRegExp = false;
    } else if (isDigit(c) || (c == '.' && isDigit(next))) {
      while (end < s.size() &&
             (isAsciiIdentifierPart(static_cast<unsigned char>(s[end])) || s[end] == '.')) {
        ++end;
      }
      slashIsRegExp = false;
    } else if (c == '.' && startsIdentifier(next)) {
      const IdentifierRun run = identifierAt(s, i + 1);
      if (run.plain && run.wide) {
        out += "[\"";
        out.append(s.substr(i + 1, run.end - i - 1));
        out += "\"]";
        i = run.end;
        slashIsRegExp = false;
        continue;
      }
      end = run.end;
      slashIsRegExp = false;
    } else if (startsIdentifier(c)) {
      end = identifierAt(s, i).end;
      slashIsRegExp = wordBeforeExpression(s.substr(i, end - i));
    } else {
      slashIsRegExp = !(c == ')' || c == ']' || c == '}');
    }
    end = std::min(end, s.size());
    out.append(s.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace idr
