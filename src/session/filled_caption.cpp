/*
 * Fills a caption's %1 to %9 from the values in one pass, and text inserted from a value is never
 * scanned again.
 */
#include "session/filled_caption.h"

#include <string>
#include <vector>

namespace idr {

Text filled(const Text& caption, std::initializer_list<Text> values) {
  const std::vector<Text> given(values);
  const std::string& pattern = caption.str();
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A place beyond the values given stays as typed: with two values, "%3" is copied literally.
    if (pattern[i] == '%' && next >= '1' && next <= '9' &&
        static_cast<std::size_t>(next - '1') < given.size()) {
      out += given[static_cast<std::size_t>(next - '1')].str();
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return Text(out);
}

}  // namespace idr
