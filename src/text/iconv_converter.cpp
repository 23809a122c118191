#include "text/iconv_converter.h"

#include <cerrno>
#include <cstring>

namespace idr {

namespace {

// iconv_open's documented failure value: an integer cast to the handle type is the interface.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

}  // namespace

IconvConverter::IconvConverter(const char* from, const char* to) : cd_(iconv_open(to, from)) {
}

IconvConverter::~IconvConverter() {
  if (cd_ != kNoConverter) iconv_close(cd_);
}

std::size_t IconvConverter::convert(
    std::string_view in, char* out, std::size_t capacity,
    const std::function<InvalidInput(std::string_view rest)>& onInvalid) {
  if (cd_ == kNoConverter) return 0;
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out;
  std::size_t outLeft = capacity;
  while (inLeft > 0) {
    const std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == EILSEQ || errno == EINVAL) {
      const InvalidInput what = onInvalid(std::string_view(inPtr, inLeft));
      const std::size_t skip = what.skip == 0 ? 1 : (what.skip > inLeft ? inLeft : what.skip);
      if (what.replacement.size() > outLeft) break;
      // An exact conversion replaces with nothing, and memcpy takes no null source.
      if (!what.replacement.empty())
        std::memcpy(outPtr, what.replacement.data(), what.replacement.size());
      outPtr += what.replacement.size();
      outLeft -= what.replacement.size();
      inPtr += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    } else {
      break;  // E2BIG: the caller's worst case was wrong; cut off rather than overrun
    }
  }
  return static_cast<std::size_t>(outPtr - out);
}

}  // namespace idr
