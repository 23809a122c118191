#pragma once

#include <cstddef>
#include <string_view>

namespace idr {

// What a converter does with input it refuses: skip that many bytes and emit a replacement.
struct InvalidInput {
  std::size_t skip;
  std::string_view replacement;
};

}  // namespace idr
