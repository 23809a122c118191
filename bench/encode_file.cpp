// Writes the request form of a file (Base64, then percent-encoded) to stdout, or with
// --time N, encodes it N times and prints the nanoseconds one encoding took on average.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "text/encodings.h"

int main(int argc, char** argv) {
  int runs = 0;
  int arg = 1;
  if (argc > 3 && std::strcmp(argv[1], "--time") == 0) {
    runs = std::atoi(argv[2]);
    arg = 3;
  }
  if (arg >= argc) {
    std::fprintf(stderr, "usage: encode_file [--time N] FILE\n");
    return 2;
  }
  std::ifstream in(argv[arg], std::ios::binary);
  const idr::Bytes data(std::string(std::istreambuf_iterator<char>(in), {}));
  if (runs == 0) {
    const idr::Text body =
        idr::urlEncode(idr::base64Encode(data), idr::Unreserved::keep, idr::PercentBytes::utf8);
    std::fwrite(body.c_str(), 1, body.str().size(), stdout);
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  std::size_t total = 0;
  for (int i = 0; i < runs; ++i)
    total += idr::urlEncode(idr::base64Encode(data), idr::Unreserved::keep, idr::PercentBytes::utf8)
                 .str()
                 .size();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - start);
  std::printf("%lld\n", static_cast<long long>(ns.count() / runs));
  return total == 0 ? 1 : 0;
}
