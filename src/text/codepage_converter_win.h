#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "text/invalid_input.h"

namespace idr {

// The Windows counterpart of IconvConverter, on the system's code-page functions
// (MultiByteToWideChar / WideCharToMultiByte). It takes the same encoding names ("UTF-8",
// "UTF-16LE", "CP936"/"GBK", "GB18030") and reports refused input the same way: at the first
// byte of the character that cannot be read or has no form in the target encoding.
class CodePageConverter {
 public:
  CodePageConverter(const char* from, const char* to);

  std::size_t convert(std::string_view in, char* out, std::size_t capacity,
                      const std::function<InvalidInput(std::string_view rest)>& onInvalid);

 private:
  int from_;  // a code page number; kUtf16 for UTF-16LE, 0 when the name is unknown
  int to_;
};

}  // namespace idr
