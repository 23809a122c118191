// pictureWidth against the time it takes to read the file into memory, on the photo named
// by IDR_BENCH_PHOTO (bench/picture_bench.sh makes one).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/native_path.h"
#include "recognition/picture.h"

namespace {

idr::Text photoPath() {
  const char* path = std::getenv("IDR_BENCH_PHOTO");
  return path != nullptr ? idr::textFromNativePath(path) : idr::Text();
}

void readWholeFile(benchmark::State& state) {
  const idr::Text path = photoPath();
  if (!idr::fileExists(path)) return state.SkipWithError("set IDR_BENCH_PHOTO to a picture");
  for (auto _ : state) benchmark::DoNotOptimize(idr::readWholeFile(path));
}
BENCHMARK(readWholeFile)->Unit(benchmark::kMicrosecond);

// What the recognition run does: read the file, then measure the bytes.
void readThenPictureWidth(benchmark::State& state) {
  const idr::Text path = photoPath();
  if (!idr::fileExists(path)) return state.SkipWithError("set IDR_BENCH_PHOTO to a picture");
  for (auto _ : state) benchmark::DoNotOptimize(idr::pictureWidth(idr::readWholeFile(path)));
}
BENCHMARK(readThenPictureWidth)->Unit(benchmark::kMicrosecond);

// Bytes that name the file: measured from the file.
void pictureWidthOfPath(benchmark::State& state) {
  const idr::Text path = photoPath();
  if (!idr::fileExists(path)) return state.SkipWithError("set IDR_BENCH_PHOTO to a picture");
  for (auto _ : state) benchmark::DoNotOptimize(idr::pictureWidth(path.toBytes()));
}
BENCHMARK(pictureWidthOfPath)->Unit(benchmark::kMicrosecond);

// The measurement alone, on bytes already in memory.
void pictureWidthOfBytes(benchmark::State& state) {
  const idr::Bytes photo = idr::readWholeFile(photoPath());
  if (photo.empty()) return state.SkipWithError("set IDR_BENCH_PHOTO to a picture");
  for (auto _ : state) benchmark::DoNotOptimize(idr::pictureWidth(photo));
}
BENCHMARK(pictureWidthOfBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
