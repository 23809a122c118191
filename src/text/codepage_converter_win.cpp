#include "text/codepage_converter_win.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <windows.h>

#include "text/gb18030_tables_win.h"

namespace idr {

namespace {

constexpr int kUtf16 = 1200;  // Windows' own number for UTF-16LE
constexpr int kGb18030 = 54936;
constexpr int kUnknown = 0;

int codePageNamed(std::string_view name) {
  if (name == "UTF-8") return CP_UTF8;
  if (name == "UTF-16LE") return kUtf16;
  if (name == "CP936" || name == "GBK") return 936;
  if (name == "GB18030") return kGb18030;
  return kUnknown;
}

bool isHighSurrogate(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

unsigned unitAt(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

// The length in bytes of the character that starts `s` in the code page as far as its shape
// goes (a lead byte and the bytes that may follow it); 0 when no character starts with that
// byte. Whether the code page defines the character is left to the system.
std::size_t characterLength(std::string_view s, int codePage) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (codePage == CP_UTF8) {
    if (c < 0x80) return 1;
    std::size_t expected = c >= 0xC2 && c <= 0xDF   ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
    if (expected == 0 || s.size() < expected) return 0;
    for (std::size_t i = 1; i < expected; ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
    return expected;
  }
  // 936: ASCII and the single byte 0x80 (the euro sign), else a lead byte and a trail byte.
  if (c <= 0x80) return 1;
  if (c == 0xFF || s.size() < 2) return 0;
  return 2;
}

// GB 18030 is converted here rather than by the system: code page 936 for the two-byte codes it
// shares, the tables for the rest, and the four-byte codes by their arithmetic.
constexpr int kSupplementaryLinear = 189000;  // the linear number of 0x90308130, U+10000

std::size_t unitsOf(char32_t character, wchar_t (&units)[2]) {
  if (character < 0x10000) {
    units[0] = static_cast<wchar_t>(character);
    return 1;
  }
  const char32_t offset = character - 0x10000;
  units[0] = static_cast<wchar_t>(0xD800 + (offset >> 10));
  units[1] = static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
  return 2;
}

const gb18030::TwoByteCode* twoByteCode(unsigned code) {
  const gb18030::TwoByteCode* end = gb18030::kTwoByteCodes + gb18030::kTwoByteCodeCount;
  const gb18030::TwoByteCode* found = std::lower_bound(
      gb18030::kTwoByteCodes, end, code,
      [](const gb18030::TwoByteCode& entry, unsigned value) { return entry.code < value; });
  return found != end && found->code == code ? found : nullptr;
}

std::size_t decodeGb18030(std::string_view s, wchar_t (&units)[2], std::size_t& length) {
  const auto b1 = static_cast<unsigned char>(s[0]);
  if (b1 == 0x80 || b1 == 0xFF || s.size() < 2) return 0;
  const auto b2 = static_cast<unsigned char>(s[1]);
  if (b2 >= 0x30 && b2 <= 0x39) {
    if (s.size() < 4) return 0;
    const auto b3 = static_cast<unsigned char>(s[2]);
    const auto b4 = static_cast<unsigned char>(s[3]);
    if (b3 < 0x81 || b3 == 0xFF || b4 < 0x30 || b4 > 0x39) return 0;
    const int linear = (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
    length = 4;
    if (linear >= kSupplementaryLinear) {
      const long character = 0x10000L + (linear - kSupplementaryLinear);
      return character <= 0x10FFFF ? unitsOf(static_cast<char32_t>(character), units) : 0;
    }
    const gb18030::FourByteRun* end = gb18030::kFourByteRuns + gb18030::kFourByteRunCount;
    const gb18030::FourByteRun* run = std::upper_bound(
        gb18030::kFourByteRuns, end, linear,
        [](int value, const gb18030::FourByteRun& entry) { return value < entry.linear; });
    if (run == gb18030::kFourByteRuns) return 0;
    --run;
    if (linear >= run->linear + run->count) return 0;
    return unitsOf(run->first + static_cast<char32_t>(linear - run->linear), units);
  }
  if (b2 < 0x40 || b2 == 0x7F || b2 == 0xFF) return 0;
  length = 2;
  if (const gb18030::TwoByteCode* own = twoByteCode(b1 << 8 | b2))
    return unitsOf(own->character, units);
  const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, s.data(), 2, units, 2);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t fourBytes(int linear, char (&bytes)[8]) {
  bytes[3] = static_cast<char>(0x30 + linear % 10);
  linear /= 10;
  bytes[2] = static_cast<char>(0x81 + linear % 126);
  linear /= 126;
  bytes[1] = static_cast<char>(0x30 + linear % 10);
  bytes[0] = static_cast<char>(0x81 + linear / 10);
  return 4;
}

std::size_t encodeGb18030(const wchar_t* units, std::size_t count, char (&bytes)[8]) {
  char32_t character = static_cast<char32_t>(units[0]);
  if (count == 2)
    character = 0x10000 + ((character - 0xD800) << 10) + (static_cast<char32_t>(units[1]) - 0xDC00);
  for (std::size_t i = 0; i < gb18030::kTwoByteCodeCount; ++i) {
    if (gb18030::kTwoByteCodes[i].character == character) {
      bytes[0] = static_cast<char>(gb18030::kTwoByteCodes[i].code >> 8);
      bytes[1] = static_cast<char>(gb18030::kTwoByteCodes[i].code & 0xFF);
      return 2;
    }
  }
  if (character >= 0x10000)
    return fourBytes(kSupplementaryLinear + static_cast<int>(character - 0x10000), bytes);
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, units, 1, bytes, sizeof bytes,
                                    nullptr, &usedDefault);
  // A two-byte code of 936 that GB 18030 gives another character is not this one's.
  if (n == 2 && !usedDefault &&
      !twoByteCode(static_cast<unsigned char>(bytes[0]) << 8 |
                   static_cast<unsigned char>(bytes[1])))
    return 2;
  const gb18030::FourByteRun* end = gb18030::kFourByteRuns + gb18030::kFourByteRunCount;
  const gb18030::FourByteRun* run = std::upper_bound(
      gb18030::kFourByteRuns, end, character,
      [](char32_t value, const gb18030::FourByteRun& entry) { return value < entry.first; });
  if (run == gb18030::kFourByteRuns) return 0;
  --run;
  if (character >= run->first + static_cast<char32_t>(run->count)) return 0;
  return fourBytes(run->linear + static_cast<int>(character - run->first), bytes);
}

// Reads one character of `in` as UTF-16 units; 0 units when the input is not a character.
std::size_t decodeOne(std::string_view in, int codePage, wchar_t (&units)[2], std::size_t& length) {
  if (codePage == kUtf16) {
    if (in.size() < 2) return 0;
    const unsigned first = unitAt(in, 0);
    if (isLowSurrogate(first)) return 0;
    if (isHighSurrogate(first)) {
      if (in.size() < 4 || !isLowSurrogate(unitAt(in, 2))) return 0;
      units[0] = static_cast<wchar_t>(first);
      units[1] = static_cast<wchar_t>(unitAt(in, 2));
      length = 4;
      return 2;
    }
    units[0] = static_cast<wchar_t>(first);
    length = 2;
    return 1;
  }
  if (codePage == kGb18030 && static_cast<unsigned char>(in[0]) >= 0x80)
    return decodeGb18030(in, units, length);
  length = characterLength(in, codePage);
  if (length == 0) return 0;
  if (length == 1 && static_cast<unsigned char>(in[0]) < 0x80) {
    units[0] = static_cast<wchar_t>(in[0]);
    return 1;
  }
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(),
                                    static_cast<int>(length), units, 2);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Writes the units in the target code page; 0 bytes when it has no form for them (no
// best-fit look-alikes: a character is either there or it is refused).
std::size_t encodeOne(const wchar_t* units, std::size_t count, int codePage, char (&bytes)[8]) {
  if (codePage == kUtf16) {
    for (std::size_t i = 0; i < count; ++i) {
      bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<char>((units[i] >> 8) & 0xFF);
    }
    return count * 2;
  }
  if (count == 1 && units[0] < 0x80) {
    bytes[0] = static_cast<char>(units[0]);
    return 1;
  }
  if (codePage == CP_UTF8) {
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, static_cast<int>(count),
                                      bytes, sizeof bytes, nullptr, nullptr);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  if (codePage == kGb18030) return encodeGb18030(units, count, bytes);
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, static_cast<int>(count),
                                    bytes, sizeof bytes, nullptr, &usedDefault);
  return n > 0 && !usedDefault ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

CodePageConverter::CodePageConverter(const char* from, const char* to)
    : from_(codePageNamed(from)), to_(codePageNamed(to)) {
}

std::size_t CodePageConverter::convert(
    std::string_view in, char* out, std::size_t capacity,
    const std::function<InvalidInput(std::string_view rest)>& onInvalid) {
  if (from_ == kUnknown || to_ == kUnknown) return 0;
  std::size_t used = 0;
  std::size_t at = 0;
  // One character at a time, so a refusal is known at the exact byte where it starts, as
  // iconv reports it; these texts are names, paths and short replies.
  while (at < in.size()) {
    const std::string_view rest = in.substr(at);
    wchar_t units[2];
    std::size_t length = 0;
    const std::size_t count = decodeOne(rest, from_, units, length);
    char bytes[8];
    const std::size_t written = count == 0 ? 0 : encodeOne(units, count, to_, bytes);
    if (written == 0) {
      const InvalidInput what = onInvalid(rest);
      const std::size_t skip =
          what.skip == 0 ? 1 : (what.skip > rest.size() ? rest.size() : what.skip);
      if (what.replacement.size() > capacity - used) break;
      std::memcpy(out + used, what.replacement.data(), what.replacement.size());
      used += what.replacement.size();
      at += skip;
      continue;
    }
    if (written > capacity - used) break;  // the caller's worst case was wrong: cut off
    std::memcpy(out + used, bytes, written);
    used += written;
    at += length;
  }
  return used;
}

}  // namespace idr
