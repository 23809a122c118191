#include "platform/native_path.h"

#include "text/encodings.h"

namespace idr {

std::string nativePath(const Text& path) {
#ifdef _WIN32
  return path.str();
#else
  return std::move(textToUtf8(path)).str();
#endif
}

Text textFromNativePath(const std::string& path) {
#ifdef _WIN32
  return Text(path);
#else
  return utf8ToText(Bytes(path));
#endif
}

}  // namespace idr
