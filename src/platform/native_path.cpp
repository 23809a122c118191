#include "platform/native_path.h"

#include "text/encodings.h"

namespace idr {

std::string nativePath(const Text& path) {
#ifdef _WIN32
  return path.str();
#else
  std::optional<std::string> utf8 = textToUtf8Exactly(path);
  return utf8 ? std::move(*utf8) : std::string();
#endif
}

std::optional<Text> textFromNativeName(const std::string& name) {
#ifdef _WIN32
  return Text(name);
#else
  return utf8ToTextExactly(name);
#endif
}

Text textFromNativePath(const std::string& path) {
#ifdef _WIN32
  return Text(path);
#else
  return utf8ToText(Bytes(path));
#endif
}

Text shownNativeName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  std::size_t i = 0;
  while (i < name.size()) {
    // The longest piece from here that converts exactly; a byte that starts none is escaped.
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(name[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    const std::string piece = name.substr(i, length);
    if (const std::optional<Text> text = utf8ToTextExactly(piece); text && lead != 0) {
      shown += text->str();
      i += piece.size();
    } else {
      shown += "\\x";
      shown += kHex[lead >> 4];
      shown += kHex[lead & 15];
      i += 1;
    }
  }
  return Text(std::move(shown));
}

}  // namespace idr
