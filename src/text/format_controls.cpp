#include "text/format_controls.h"

#include "text/code_pages.h"

namespace idr {

bool isFormatControl(char32_t c) {
  return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE0000 && c <= 0xE007F);
}

std::string formatControlsShownUtf8(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The length comes from the lead byte alone: 0xF0 and up is four bytes, 0xE0 three, 0xC0 two.
    // A stray continuation byte (0x80..0xBF) counts as one and is copied.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    bool whole = i + length <= utf8.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (length > 1 && whole && isFormatControl(c)) {
      out += "\\u";
      if (c > 0xFFFF) out += kHex[(c >> 16) & 15];
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
      i += length;
    } else {
      // A byte that starts no whole character is passed on alone, for the next to be read.
      const std::size_t taken = whole ? length : 1;
      out.append(utf8.substr(i, taken));
      i += taken;
    }
  }
  return out;
}

Text formatControlsShown(const Text& text) {
  const Bytes utf8 = textToUtf8(text);
  const std::string shown = formatControlsShownUtf8(utf8.view());
  // Each escape is longer than the bytes it replaces: six characters for two or three bytes, seven
  // for four. An unchanged size therefore means nothing was escaped, and the text is returned
  // without a conversion back.
  if (shown.size() == utf8.size()) return text;
  return utf8ToText(Bytes(shown));
}

}  // namespace idr
