#include "platform/native_path.h"

#include "text/encodings.h"

namespace idr {

// UTF-8 on Windows as well: it holds every name the system's UTF-16 calls can return, and the
// Windows file calls convert it to UTF-16 where they are made (wide_path_win.h).
std::string nativePath(const Text& path) {
  return std::move(textToUtf8(path)).str();
}

Text textFromNativePath(const std::string& path) {
  return utf8ToText(Bytes(path));
}

}  // namespace idr
