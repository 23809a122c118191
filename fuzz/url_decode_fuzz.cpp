// urlDecode takes any text, with or without the UTF-8 step.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const idr::Text text(std::string_view(reinterpret_cast<const char*>(data), size));
  const idr::Text plain = idr::urlDecode(text, idr::PercentBytes::codePage936);
  if (plain.length() > text.length()) __builtin_trap();  // decoding never grows a text
  idr::urlDecode(text, idr::PercentBytes::utf8);
  return 0;
}
