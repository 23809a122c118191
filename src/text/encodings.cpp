#include "text/encodings.h"

#include <array>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/ascii.h"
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

Text base64Encode(const Bytes& data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Two output characters per 12 input bits from one table lookup.
  static const auto kPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (int i = 0; i < 4096; ++i) pairs[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    return pairs;
  }();

  const std::size_t n = data.size();
  if (n == 0) return {};
  std::string out((n + 2) / 3 * 4, '\0');
  const unsigned char* in = data.bytes();
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    std::memcpy(o, kPairs[v >> 12].data(), 2);
    std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
  }
  if (n - i == 1) {
    const std::uint32_t v = in[i] << 16;
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = '=';
    o[3] = '=';
  } else if (n - i == 2) {
    const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = '=';
  }
  return Text::fromBytesWithoutZero(std::move(out));
}

namespace {

// Per byte: the first character it emits (itself, "+" or "%") and how many it emits (0, 1
// or 3). The encoder always writes three characters and advances by the width, which keeps
// the loop free of branches.
struct UrlEncodeTable {
  std::array<char, 256> first{};
  std::array<unsigned char, 256> width{};
};

UrlEncodeTable makeUrlEncodeTable(bool keepUnreserved) {
  UrlEncodeTable t;
  for (int c = 0; c < 256; ++c) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || (c != 0 && std::strchr("'()*-._", c));
    if (c == 0) {
      t.first[c] = 0;
      t.width[c] = 0;
    } else if (keepUnreserved && unreserved) {
      t.first[c] = static_cast<char>(c);
      t.width[c] = 1;
    } else if (c == ' ') {
      t.first[c] = '+';
      t.width[c] = 1;
    } else {
      t.first[c] = '%';
      t.width[c] = 3;
    }
  }
  return t;
}

constexpr const char* kHex = kHexDigits;

// Scalar encoding of [p, end) into o; returns the end of the output.
char* urlEncodeScalar(const UrlEncodeTable& table, const unsigned char* p, const unsigned char* end,
                      char* o) {
  for (; p < end; ++p) {
    o[0] = table.first[*p];
    o[1] = kHex[*p >> 4];
    o[2] = kHex[*p & 15];
    o += table.width[*p];
  }
  return o;
}

#if defined(__x86_64__)
// Sixteen bytes at a time: a nibble lookup (pshufb) tells which bytes are unreserved, the
// rest goes through the scalar encoder. The set: ' ( ) * - . 0-9 A-Z _ a-z.
__attribute__((target("ssse3"))) __m128i unreservedMask(__m128i bytes) {
  // Bit k of a high-nibble entry stands for high nibble k + 2 (0x2_ .. 0x7_).
  const __m128i byHigh = _mm_setr_epi8(0, 0, 1, 2, 4, 8, 16, 32, 0, 0, 0, 0, 0, 0, 0, 0);
  // Bit set for each high nibble under which this low nibble is unreserved.
  const __m128i byLow = _mm_setr_epi8(42, 62, 62, 62, 62, 62, 62, 63,   // 0-7
                                      63, 63, 61, 20, 20, 21, 21, 28);  // 8-F
  const __m128i low = _mm_and_si128(bytes, _mm_set1_epi8(0x0F));
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
  const __m128i bits = _mm_and_si128(_mm_shuffle_epi8(byLow, low), _mm_shuffle_epi8(byHigh, high));
  // Bytes of 0x80 and above: pshufb gives 0 for them through the high-nibble table (0x8_..0xF_).
  return _mm_cmpeq_epi8(bits, _mm_setzero_si128());  // 0xFF where the byte must change
}

// The encoded size, and whether any byte is 0x80 or above (the text then needs its UTF-8 form).
__attribute__((target("ssse3,popcnt"))) std::size_t urlEncodedSizeSimd(const UrlEncodeTable& table,
                                                                       const unsigned char* p,
                                                                       std::size_t n,
                                                                       bool& nonAscii) {
  std::size_t size = n;
  std::size_t i = 0;
  int highBits = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned changing = static_cast<unsigned>(_mm_movemask_epi8(unreservedMask(bytes)));
    if (changing == 0) continue;
    highBits |= _mm_movemask_epi8(bytes);
    const unsigned spaces =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    const unsigned zeros =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    size += 2 * static_cast<std::size_t>(__builtin_popcount(changing & ~spaces & ~zeros));
    size -= static_cast<std::size_t>(__builtin_popcount(zeros));
  }
  for (; i < n; ++i) {
    size += table.width[p[i]] - 1u;
    highBits |= p[i] & 0x80;
  }
  nonAscii = highBits != 0;
  return size;
}

__attribute__((target("ssse3"))) char* urlEncodeSimd(const UrlEncodeTable& table,
                                                     const unsigned char* p, std::size_t n,
                                                     char* o) {
  const unsigned char* end = p + n;
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned changing = static_cast<unsigned>(_mm_movemask_epi8(unreservedMask(bytes)));
    if (changing == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
      o += 16;
      p += 16;
      continue;
    }
    if (end - p < 32) {
      o = urlEncodeScalar(table, p, p + 16, o);
      p += 16;
      continue;
    }
    // Few bytes of a block change. Copy the block, then for each byte that changes write its
    // encoding where it landed and copy the rest of the block again behind it: fixed-size
    // stores only, no byte-by-byte dependency on the output position.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
    const unsigned char* placed = p;  // the input byte that sits at o
    while (changing != 0) {
      const unsigned char* at = p + __builtin_ctz(changing);
      changing &= changing - 1;
      char* slot = o + (at - placed);
      slot[0] = table.first[*at];
      slot[1] = kHex[*at >> 4];
      slot[2] = kHex[*at & 15];
      o = slot + table.width[*at];
      placed = at + 1;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(placed)));
    }
    o += (p + 16) - placed;
    p += 16;
  }
  return urlEncodeScalar(table, p, end, o);
}

bool haveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return have;
}
#endif

std::size_t urlEncodedSize(const UrlEncodeTable& table, std::string_view in, bool simd,
                           bool& nonAscii) {
#if defined(__x86_64__)
  if (simd) {
    return urlEncodedSizeSimd(table, reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                              nonAscii);
  }
#endif
  (void)simd;
  std::size_t size = 0;
  unsigned highBits = 0;
  for (unsigned char c : in) {
    size += table.width[c];
    highBits |= c;
  }
  nonAscii = (highBits & 0x80) != 0;
  return size;
}

void urlEncodeInto(const UrlEncodeTable& table, std::string_view in, bool simd, char* o) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
#if defined(__x86_64__)
  if (simd) {
    urlEncodeSimd(table, p, in.size(), o);
    return;
  }
#endif
  (void)simd;
  urlEncodeScalar(table, p, p + in.size(), o);
}

}  // namespace

Text urlEncode(const Text& text, Unreserved unreserved, PercentBytes bytes) {
  const bool keepUnreserved = unreserved == Unreserved::keep;
  static const UrlEncodeTable kKeeping = makeUrlEncodeTable(true);
  static const UrlEncodeTable kEncodingAll = makeUrlEncodeTable(false);
  const UrlEncodeTable& table = keepUnreserved ? kKeeping : kEncodingAll;
#if defined(__x86_64__)
  const bool simd = keepUnreserved && haveSsse3();
#else
  const bool simd = false;
#endif

  std::string_view in = text.view();
  if (in.empty()) return {};
  // Sized once, exactly (plus slack for the fixed-size writes): a counting pass costs less than
  // zero-filling three bytes for every input byte. The same pass tells whether the text is pure
  // ASCII, which is its own UTF-8: the Base64 text of a picture needs no conversion pass.
  bool nonAscii = false;
  std::size_t size = urlEncodedSize(table, in, simd, nonAscii);
  Bytes converted;
  if (bytes == PercentBytes::utf8 && nonAscii) {
    converted = textToUtf8(text);
    in = converted.view();
    size = urlEncodedSize(table, in, simd, nonAscii);
  }
  if (size == 0) return {};

  std::string out(size + 16, '\0');
  urlEncodeInto(table, in, simd, out.data());
  out.resize(size);
  return Text::fromBytesWithoutZero(std::move(out));
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isScanfSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a number from at most two characters the way "%x" does: white space, a sign, then
// hexadecimal digits. False when no digit was read.
bool readHexLikeScanf(std::string_view two, unsigned& value) {
  std::size_t i = 0;
  while (i < two.size() && isScanfSpace(two[i])) ++i;
  bool negative = false;
  if (i < two.size() && (two[i] == '+' || two[i] == '-')) {
    negative = two[i] == '-';
    ++i;
  }
  bool any = false;
  unsigned v = 0;
  for (; i < two.size() && hexValue(two[i]) >= 0; ++i) {
    v = v * 16 + static_cast<unsigned>(hexValue(two[i]));
    any = true;
  }
  if (!any) return false;
  value = negative ? 0u - v : v;
  return true;
}

}  // namespace

Text urlDecode(const Text& text, PercentBytes bytes) {
  const std::string_view in = text.view();
  if (in.empty()) return {};
  std::string out(in.size(), '\0');
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    if (c == '%') {
      unsigned value = 0;
      const std::string_view two = in.substr(i + 1, 2);
      if (readHexLikeScanf(two, value)) {
        const char byte = static_cast<char>(value & 0xFF);
        if (byte == '\0') break;  // a decoded zero ends the result
        out[o++] = byte;
        i += 1 + two.size();
      } else {
        out[o++] = '%';
        i += 1;
      }
    } else if (c == '+') {
      out[o++] = ' ';
      i += 1;
    } else if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < in.size()) {
      out[o++] = c;
      out[o++] = in[i + 1];
      i += 2;
    } else {
      out[o++] = c;
      i += 1;
    }
  }
  out.resize(o);
  if (bytes == PercentBytes::utf8) return utf8ToText(Bytes(std::move(out)));
  return Text(std::move(out));
}

}  // namespace idr
