// Code-page conversions take any bytes: malformed UTF-8, malformed 936, lone surrogates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const idr::Bytes bytes(data, size);
  const idr::Text text = idr::utf8ToText(bytes);
  // Whatever came in, what comes out converts to UTF-8 and back unchanged.
  if (idr::utf8ToText(idr::textToUtf8(text)) != text) __builtin_trap();
  idr::utf16ToText(bytes);
  idr::utf16ToBytes(bytes, idr::kCodePageUtf8);
  idr::textToUtf16(idr::Text(bytes));
  idr::urlEncode(idr::Text(bytes), idr::Unreserved::keep, idr::PercentBytes::utf8);
  return 0;
}
