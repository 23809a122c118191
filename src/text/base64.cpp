/*
 * Encodes bytes as padded Base64 text. Each whole three-byte group is split into two 12-bit
 * halves, and each half is looked up in a 4096-entry table of character pairs that is built once
 * on the first call; a trailing one or two bytes are padded with '='.
 */
#include "text/base64.h"

#include <array>
#include <cstring>
#include <string>

namespace idr {

Text base64Encode(const Bytes& data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Two output characters per 12 input bits from one table lookup.
  static const auto kPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (int i = 0; i < 4096; ++i) pairs[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    return pairs;
  }();

  const std::size_t n = data.size();
  if (n == 0) return {};
  // The output length rounds up to whole groups: 5 bytes give (5+2)/3*4 = 8 characters.
  std::string out((n + 2) / 3 * 4, '\0');
  const unsigned char* in = data.bytes();
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    std::memcpy(o, kPairs[v >> 12].data(), 2);
    std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
  }
  // One leftover byte yields two characters and "==", two leftover bytes yield three characters
  // and "=".
  if (n - i == 1) {
    const std::uint32_t v = in[i] << 16;
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = '=';
    o[3] = '=';
  } else if (n - i == 2) {
    const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = '=';
  }
  return Text::fromBytesWithoutZero(std::move(out));
}

}  // namespace idr
