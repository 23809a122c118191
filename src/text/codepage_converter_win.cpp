#include "text/codepage_converter_win.h"

#include <cstring>
#include <string>

#include <windows.h>

namespace idr {

namespace {

constexpr int kUtf16 = 1200;  // Windows' own number for UTF-16LE
constexpr int kUnknown = 0;

int codePageNamed(std::string_view name) {
  if (name == "UTF-8") return CP_UTF8;
  if (name == "UTF-16LE") return kUtf16;
  if (name == "CP936" || name == "GBK") return 936;
  if (name == "GB18030") return 54936;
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
  if (codePage == 54936) {
    if (c < 0x80) return 1;
    if (c == 0x80 || c == 0xFF || s.size() < 2) return 0;
    const auto second = static_cast<unsigned char>(s[1]);
    if (second >= 0x30 && second <= 0x39) return s.size() >= 4 ? 4 : 0;  // four-byte form
    return 2;
  }
  // 936: ASCII and the single byte 0x80 (the euro sign), else a lead byte and a trail byte.
  if (c <= 0x80) return 1;
  if (c == 0xFF || s.size() < 2) return 0;
  return 2;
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
