// Picture preparation on the photo named by IDR_BENCH_PHOTO (bench/picture_bench.sh makes
// one): pictureWidth against the time it takes to read the file into memory, and the
// downscale in one process.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "picture/jpeg_codec.h"
#include "picture/picture.h"
#include "picture/resample.h"
#include "platform/files.h"
#include "platform/native_path.h"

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

// The whole downscale inside one process: read, decode at reduced size, stretch, encode and
// write atomically.
void downscalePicture(benchmark::State& state) {
  const idr::Text path = photoPath();
  if (!idr::fileExists(path)) return state.SkipWithError("set IDR_BENCH_PHOTO to a picture");
  const std::string target =
      std::filesystem::temp_directory_path() / ("idr-bench-" + std::to_string(::getpid()) + ".jpg");
  for (auto _ : state) {
    if (!idr::downscalePicture(path, idr::textFromNativePath(target))) {
      return state.SkipWithError("downscale failed");
    }
  }
  std::filesystem::remove(target);
}
BENCHMARK(downscalePicture)->Unit(benchmark::kMillisecond);

// Only the decode at reduced size and the stretch, without file access or encoding.
void decodeAndStretch(benchmark::State& state) {
  const idr::Bytes photo = idr::readWholeFile(photoPath());
  if (photo.empty()) return state.SkipWithError("set IDR_BENCH_PHOTO to a picture");
  for (auto _ : state) {
    idr::AreaResampler stretched(idr::kDownscaledWidth, idr::kDownscaledHeight);
    idr::decodeJpeg({photo.bytes(), photo.size()}, stretched, idr::kDownscaledWidth,
                    idr::kDownscaledHeight);
    benchmark::DoNotOptimize(stretched.result());
  }
}
BENCHMARK(decodeAndStretch)->Unit(benchmark::kMillisecond);

// Encoding the stretched picture (quality 75, optimised Huffman tables).
void encodeStretched(benchmark::State& state) {
  const idr::Bytes photo = idr::readWholeFile(photoPath());
  idr::AreaResampler stretched(idr::kDownscaledWidth, idr::kDownscaledHeight);
  if (!idr::decodeJpeg({photo.bytes(), photo.size()}, stretched, idr::kDownscaledWidth,
                       idr::kDownscaledHeight)) {
    return state.SkipWithError("set IDR_BENCH_PHOTO to a JPEG");
  }
  const idr::RgbImage picture = *stretched.result();
  for (auto _ : state) benchmark::DoNotOptimize(idr::encodeJpeg(picture, 75));
}
BENCHMARK(encodeStretched)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
