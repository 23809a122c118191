#include "text/percent_encoding.h"

#include <array>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/ascii.h"
#include "text/code_pages.h"

namespace idr {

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
