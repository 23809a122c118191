// Text search, split and replace on arbitrary bytes: the first byte chooses the needle length.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t needleSize = data[0] % 4;
  const bool ignoreCase = data[1] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  if (needleSize > rest.size()) return 0;
  const idr::Text needle(rest.substr(0, needleSize));
  const idr::Text hay(rest.substr(needleSize));

  const int first = hay.find(needle, 1, ignoreCase);
  const int last = hay.findLast(needle, ignoreCase);
  if ((first < 0) != (last < 0)) __builtin_trap();
  if (first > 0 && last < first) __builtin_trap();
  if (first > 0 && !needle.empty() &&
      hay.mid(first, needle.length()).toLower() != needle.toLower() && !ignoreCase)
    __builtin_trap();

  const auto pieces = hay.split(needle);
  if (!needle.empty() && !hay.empty()) {
    // Joining the pieces back gives the text, less a separator that ended it.
    idr::Text joined = idr::Text::join(pieces, needle);
    if (joined != hay && joined + needle != hay) __builtin_trap();
  }
  const idr::Text replaced = hay.replaced(needle, "#", static_cast<int>(data[1] >> 1) - 64);
  (void)replaced;
  hay.trimmed();
  hay.toInteger();
  return 0;
}
