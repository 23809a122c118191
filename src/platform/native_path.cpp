/*
 * Converts paths between the program's texts and the file system's UTF-8 bytes, and refuses what
 * does not convert exactly rather than changing it. nativePath and textFromNativeName are the
 * exact conversions. narrowLibraryPath adds a second step on Windows, into the ANSI code page.
 * shownNativeName makes any bytes printable for messages.
 */
#include "platform/native_path.h"

#include "text/encodings.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace idr {

// UTF-8 on Windows as well: it holds every name the system's UTF-16 calls can return, and the
// Windows file calls convert it to UTF-16 where they are made (wide_path_win.h).
std::string nativePath(const Text& path) {
  std::optional<std::string> utf8 = textToUtf8Exactly(path);
  return utf8 ? std::move(*utf8) : std::string();
}

std::optional<Text> textFromNativeName(const std::string& name) {
  return utf8ToTextExactly(name);
}

Text textFromNativePath(const std::string& path) {
  return utf8ToText(Bytes(path));
}

std::optional<std::string> narrowLibraryPath(const std::string& native) {
#ifdef _WIN32
  // When the ANSI code page is already UTF-8, the native path is already the narrow path, so it is
  // returned unchanged.
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) return native;
  // Each conversion runs twice: the call without a buffer gives the size, and the second fills it.
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 give 0, which is refused.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, native.data(),
                                        static_cast<int>(native.size()), nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, native.data(), static_cast<int>(native.size()), wide.data(),
                      units);
  BOOL lost = FALSE;
  // WC_NO_BEST_FIT_CHARS stops a character the code page lacks from becoming a look-alike; `lost`
  // is set instead and the path is refused.
  const int bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr,
                                        0, nullptr, &lost);
  if (bytes <= 0 || lost) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, narrow.data(), bytes,
                      nullptr, &lost);
  if (lost) return std::nullopt;
  return narrow;
#else
  return native;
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
    // The lead byte gives the piece length: 0xF0 and up four, 0xE0 three, 0xC0 two, else one. For
    // "a", 0xFF, "b" the 0xFF piece fails, so the result is "a\xFFb".
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    const std::string piece = name.substr(i, length);
    // A zero byte is escaped as \x00 even when it converts.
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

Text nameOf(const Text& path) {
  // Only this platform's separator splits, so on Windows a forward slash stays part of the name.
  const int cut = path.findLast(pathSeparatorText());
  return cut > 0 ? path.mid(cut + 1) : path;
}

}  // namespace idr
