#include "text/code_pages.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include "text/codepage_converter_win.h"
#else
#include "text/iconv_converter.h"
#endif

namespace idr {

namespace {

// iconv on POSIX systems, the system's code-page functions on Windows: the same encoding names,
// the same reports of refused input.
#ifdef _WIN32
using Converter = CodePageConverter;
#else
using Converter = IconvConverter;
#endif

const char* iconvName(int codePage) {
  switch (codePage) {
    case kCodePageUtf8:
      return "UTF-8";
    case kCodePageGb18030:
      return "GB18030";
    default:
      return "CP936";
  }
}

// The single byte 0x80 is the euro sign in 936 but no character of GB 18030; a text written in
// 936 keeps meaning what it meant.
constexpr unsigned char kEuro936 = 0x80;

bool isAscii(std::string_view s) {
  // Eight bytes at a time: any byte with its high bit set shows in the mask.
  std::size_t i = 0;
  std::uint64_t acc = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    acc |= word;
  }
  for (; i < s.size(); ++i) acc |= static_cast<unsigned char>(s[i]);
  return (acc & 0x8080808080808080ULL) == 0;
}

std::string_view upToZero(std::string_view s) {
  const auto zero = s.find('\0');
  return zero == std::string_view::npos ? s : s.substr(0, zero);
}

// The UTF-8 sequence at the start of s as far as it goes: the lead byte with the continuation
// bytes that fit it. `complete` tells whether that is a whole, well-formed character; if not,
// those bytes make one replacement character (a sequence cut short counts once).
std::size_t utf8SequencePrefix(std::string_view s, bool& complete) {
  const auto c = static_cast<unsigned char>(s[0]);
  std::size_t expected = 1;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    expected = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    expected = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    expected = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else if (c >= 0x80) {
    expected = 0;  // a continuation byte or a byte no character starts with
  }
  std::size_t n = 1;
  while (n < expected && n < s.size()) {
    const auto b = static_cast<unsigned char>(s[n]);
    if (b < low || b > high) break;
    low = 0x80;
    high = 0xBF;
    ++n;
  }
  complete = n == expected;
  return n;
}

constexpr std::string_view kReplacementUtf16 = "\xFD\xFF";     // U+FFFD little-endian
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEuroUtf16 = "\xAC\x20";            // U+20AC little-endian
constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";

// Narrowing replacement: the code page's default character, or U+FFFD for UTF-8.
std::string_view narrowReplacement(int codePage) {
  return codePage == kCodePageUtf8 ? kReplacementUtf8 : std::string_view("?");
}

}  // namespace

Bytes bytesToUtf16(const Bytes& data, int codePage) {
  const std::string_view in = upToZero(data.view());
  if (in.empty()) return {};
  // Every input byte yields at most one UTF-16 unit; one more for the terminator.
  std::string out((in.size() + 1) * 2, '\0');
  Converter converter(iconvName(codePage), "UTF-16LE");
  // Malformed input (or a lone lead byte at the end) becomes U+FFFD, one byte at a time.
  const bool gb18030 = codePage == kCodePageGb18030;
  std::size_t used = converter.convert(
      in, out.data(), out.size() - 2, [gb18030](std::string_view rest) -> InvalidInput {
        if (gb18030 && static_cast<unsigned char>(rest[0]) == kEuro936) return {1, kEuroUtf16};
        return {1, kReplacementUtf16};
      });
  out.resize(used + 2);  // keeps the zero terminator unit
  return Bytes(std::move(out));
}

Bytes textToUtf16(const Text& text) {
  return bytesToUtf16(Bytes(text.str()), kCodePageText);
}

Bytes utf16ToBytes(const Bytes& utf16, int codePage) {
  std::string_view in = utf16.view();
  std::size_t units = 0;
  const std::size_t whole = in.size() / 2;
  while (units < whole && (in[units * 2] != '\0' || in[units * 2 + 1] != '\0')) ++units;
  // An odd last byte reads as a unit whose high byte is the appended zero.
  std::string padded;
  if (units == whole && (in.size() & 1) && in.back() != '\0') {
    padded.assign(in);
    padded.push_back('\0');
    in = padded;
    ++units;
  }
  if (units == 0) return {};
  in = in.substr(0, units * 2);
  // Four bytes per unit is the most any target needs (GB 18030 of some BMP characters).
  std::string out(units * 4, '\0');
  Converter converter("UTF-16LE", iconvName(codePage));
  const std::string_view replacement = narrowReplacement(codePage);
  std::size_t used =
      converter.convert(in, out.data(), out.size(), [&](std::string_view rest) -> InvalidInput {
        if (rest.size() < 2) return {rest.size(), replacement};
        // A lone surrogate, or a character the code page lacks: each unit becomes one
        // replacement character, as Windows does for non-Unicode code pages.
        return {2, replacement};
      });
  out.resize(used);
  return Bytes(std::string(upToZero(out)));
}

Text utf16ToText(const Bytes& utf16) {
  return Text(utf16ToBytes(utf16, kCodePageText));
}

Bytes textToUtf8(const Text& text) {
  const std::string_view in = text.view();
  if (isAscii(in)) return Bytes(text.str());
  // Directly to UTF-8 gives the same bytes as going through UTF-16: a character never grows
  // by more than half, a malformed byte becomes U+FFFD (three bytes).
  std::string out(in.size() * 3, '\0');
  Converter converter("GB18030", "UTF-8");
  std::size_t used =
      converter.convert(in, out.data(), out.size(), [&](std::string_view rest) -> InvalidInput {
        if (static_cast<unsigned char>(rest[0]) == kEuro936) return {1, kEuroUtf8};
        return {1, kReplacementUtf8};
      });
  out.resize(used);
  return Bytes(std::move(out));
}

Text utf8ToText(const Bytes& utf8) {
  const std::string_view in = upToZero(utf8.view());
  if (isAscii(in)) return Text(in);
  // A UTF-8 sequence at most doubles in GB 18030 (two bytes of UTF-8 may take four); what is
  // not UTF-8 becomes "?", one for each sequence as far as it goes.
  std::string out(in.size() * 2, '\0');
  Converter converter("UTF-8", "GB18030");
  std::size_t used =
      converter.convert(in, out.data(), out.size(), [&](std::string_view rest) -> InvalidInput {
        bool complete = false;
        const std::size_t length = utf8SequencePrefix(rest, complete);
        return {length, "?"};
      });
  out.resize(used);
  return Text(out);
}

std::optional<std::string> textToUtf8Exactly(const Text& text) {
  const std::string_view in = text.view();
  if (isAscii(in)) return text.str();
  std::string out(in.size() * 3, '\0');
  bool refused = false;
  Converter converter("GB18030", "UTF-8");
  const std::size_t used =
      converter.convert(in, out.data(), out.size(), [&](std::string_view rest) -> InvalidInput {
        refused = true;
        return {rest.size(), {}};
      });
  if (refused) return std::nullopt;
  out.resize(used);
  return out;
}

std::optional<Text> utf8ToTextExactly(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  if (isAscii(utf8)) return Text(utf8);
  std::string out(utf8.size() * 2, '\0');
  bool refused = false;
  Converter converter("UTF-8", "GB18030");
  const std::size_t used =
      converter.convert(utf8, out.data(), out.size(), [&](std::string_view rest) -> InvalidInput {
        refused = true;
        return {rest.size(), {}};
      });
  if (refused) return std::nullopt;
  out.resize(used);
  Text text(std::move(out));
  // Only a name that comes back byte for byte is the same name.
  const std::optional<std::string> back = textToUtf8Exactly(text);
  if (!back || *back != utf8) return std::nullopt;
  return text;
}

}  // namespace idr
