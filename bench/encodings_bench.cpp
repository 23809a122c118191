// The recognition request encodes a whole photo: Base64, then percent-encoding of the result.
#include <random>

#include <benchmark/benchmark.h>

#include "text/encodings.h"

namespace {

// The fixed seed 42 gives every run the same bytes. Each char takes the low byte of a 64-bit draw,
// so byte values spread over the whole 0–255 range.
idr::Bytes randomPicture(std::size_t size) {
  std::mt19937_64 random(42);
  std::string data(size, '\0');
  for (auto& c : data) c = static_cast<char>(random());
  return idr::Bytes(std::move(data));
}

const idr::Bytes& picture() {
  // 4 << 20 is 4 MiB. It is built on the first call and then shared by all three benchmarks.
  static const idr::Bytes bytes = randomPicture(4 << 20);
  return bytes;
}

void BM_Base64ThenUrlEncode(benchmark::State& state) {
  for (auto _ : state) {
    idr::Text body = idr::urlEncode(idr::base64Encode(picture()), idr::Unreserved::keep,
                                    idr::PercentBytes::utf8);
    benchmark::DoNotOptimize(body);
  }
  // Throughput counts the picture's bytes, not the Base64 text that is about 4/3 larger, so this
  // rate compares directly with BM_Base64.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * picture().size());
}
BENCHMARK(BM_Base64ThenUrlEncode)->Unit(benchmark::kMillisecond);

void BM_Base64(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(idr::base64Encode(picture()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * picture().size());
}
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond);

void BM_UrlEncodeBase64Text(benchmark::State& state) {
  const idr::Text text = idr::base64Encode(picture());
  for (auto _ : state)
    benchmark::DoNotOptimize(idr::urlEncode(text, idr::Unreserved::keep, idr::PercentBytes::utf8));
  // Here the count is the Base64 text's length, about 4/3 of the picture, so this rate is per byte
  // of text, not per byte of picture.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.length());
}
BENCHMARK(BM_UrlEncodeBase64Text)->Unit(benchmark::kMillisecond);

}  // namespace
