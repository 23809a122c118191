#include "recognition/offline/number_read.h"

#include "recognition/offline/utf8_text.h"

namespace idr::offline {

std::string asciiNumberRead(std::string_view utf8) {
  std::string out;
  for (const char32_t cp : codePoints(utf8)) {
    switch (cp) {
      case ' ':
      case 0x3000:  // ideographic space
        continue;
      case 'x':
      case 0xD7:    // multiplication sign
      case 0x425:   // Cyrillic capital ha
      case 0x445:   // Cyrillic small ha
      case 0xFF38:  // full-width X
      case 0xFF58:  // full-width x
        out += 'X';
        continue;
      default:
        break;
    }
    if (cp >= 0xFF10 && cp <= 0xFF19) {
      out += static_cast<char>('0' + (cp - 0xFF10));
    } else {
      out += toUtf8(cp);
    }
  }
  return out;
}

}  // namespace idr::offline
