#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include <iconv.h>

#include "text/invalid_input.h"

namespace idr {

// One iconv conversion descriptor, closed on destruction.
class IconvConverter {
 public:
  IconvConverter(const char* from, const char* to);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Converts all of `in` into `out` (capacity bytes, sized by the caller for the worst case)
  // and returns the bytes written. Refused or incomplete input goes to `onInvalid`; output
  // that would not fit is cut off rather than overrun.
  std::size_t convert(std::string_view in, char* out, std::size_t capacity,
                      const std::function<InvalidInput(std::string_view rest)>& onInvalid);

 private:
  iconv_t cd_;
};

}  // namespace idr
