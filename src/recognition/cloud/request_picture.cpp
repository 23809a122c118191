#include "recognition/cloud/request_picture.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "picture/jpeg_codec.h"
#include "picture/orientation.h"
#include "picture/picture_decode.h"
#include "picture/picture_ending.h"
#include "picture/picture_format.h"
#include "picture/resample.h"

namespace idr {
namespace {

ByteView viewOf(const Bytes& bytes) {
  return {bytes.bytes(), bytes.size()};
}

// The proportions kept, the longest side at most `longest`; 0 x 0 when a side would vanish.
PictureSize fitted(PictureSize size, int longest) {
  const int current = std::max(size.width, size.height);
  if (current <= longest) return size;
  const double scale = static_cast<double>(longest) / current;
  return {static_cast<int>(std::lround(size.width * scale)),
          static_cast<int>(std::lround(size.height * scale))};
}

bool tooSmall(PictureSize size) {
  return std::min(size.width, size.height) < kServiceShortestSide;
}

RequestPicture refused(PictureVerdict verdict) {
  RequestPicture result;
  result.verdict = std::move(verdict);
  return result;
}

RequestPicture refusedAsTooSmall() {
  return refused(PictureVerdict::refused(
      PictureProblem::tooSmall, "a side of the picture is, or would become, shorter than 15 px"));
}

std::optional<RgbImage> resampled(const RgbImage& image, PictureSize size) {
  AreaResampler smaller(size.width, size.height);
  if (!smaller.start(image.width, image.height)) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) smaller.putRow(y, image.pixels.data() + y * stride);
  return smaller.result();
}

}  // namespace

std::size_t serviceFormSize(ByteView picture) {
  const std::size_t n = picture.size();
  std::size_t escaped = (3 - n % 3) % 3;  // the "=" padding
  auto count = [&](unsigned sextet) { escaped += sextet >= 62 ? 1 : 0; };
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned bits = (picture[i] << 16) | (picture[i + 1] << 8) | picture[i + 2];
    count(bits >> 18);
    count((bits >> 12) & 63);
    count((bits >> 6) & 63);
    count(bits & 63);
  }
  if (n - i >= 1) {
    const unsigned bits = (picture[i] << 16) | (n - i == 2 ? picture[i + 1] << 8 : 0);
    count(bits >> 18);
    count((bits >> 12) & 63);
    if (n - i == 2) count((bits >> 6) & 63);
  }
  return (n + 2) / 3 * 4 + 2 * escaped;
}

RequestPicture requestPicture(const Bytes& original) {
  const ByteView data = viewOf(original);
  PictureSize size;
  if (PictureVerdict verdict = checkPictureHeader(data, &size); !verdict.ok())
    return refused(std::move(verdict));
  if (tooSmall(size)) return refusedAsTooSmall();

  const PictureFormat format = detectPictureFormat(data);
  const bool acceptedFormat =
      format == PictureFormat::jpeg || format == PictureFormat::png || format == PictureFormat::bmp;
  // Counted only when even the form with every Base64 character escaped would be too large.
  const bool fitsSurely = (data.size() + 2) / 3 * 4 * 3 <= kServiceFormBytes;
  if (acceptedFormat && std::max(size.width, size.height) <= kServiceLongestSide &&
      (fitsSurely || serviceFormSize(data) <= kServiceFormBytes)) {
    // Sent as it is once it is whole by its markers: a picture cut short would just cost a
    // request. Decoding it here as well would double the CPU a card costs; damage inside the
    // data, rare, is the service's (or the engine's, which decodes it) to report.
    if (PictureVerdict verdict = checkPictureIsWhole(data); !verdict.ok())
      return refused(std::move(verdict));
    RequestPicture result;
    result.bytes = original;
    result.width = size.width;
    result.height = size.height;
    return result;
  }

  PictureSize target = fitted(size, kRequestPictureLongestSide);
  if (tooSmall(target)) return refusedAsTooSmall();
  std::optional<RgbImage> image;
  {
    AreaResampler resampler(target.width, target.height);
    if (PictureVerdict verdict = decodePicture(data, resampler, target.width, target.height);
        !verdict.ok()) {
      return refused(std::move(verdict));
    }
    image = resampler.result();
  }
  if (!image) {
    return refused(
        PictureVerdict::refused(PictureProblem::corrupt, "the picture data is incomplete"));
  }
  if (format == PictureFormat::jpeg) image = oriented(*image, exifOrientation(data));
  // Only a picture of pure noise makes a JPEG of this size too large; each round takes a
  // quarter off both sides.
  for (;;) {
    Bytes encoded = encodeJpeg(*image, kRequestPictureQuality);
    if (encoded.empty()) {
      return refused(
          PictureVerdict::refused(PictureProblem::cannotEncode, "no JPEG could be made"));
    }
    if (serviceFormSize(viewOf(encoded)) <= kServiceFormBytes) {
      RequestPicture result;
      result.bytes = std::move(encoded);
      result.width = image->width;
      result.height = image->height;
      result.reencoded = true;
      return result;
    }
    target = fitted(target, std::max(target.width, target.height) * 3 / 4);
    if (tooSmall(target)) return refusedAsTooSmall();
    image = resampled(*image, target);
    if (!image) {
      return refused(
          PictureVerdict::refused(PictureProblem::cannotEncode, "no JPEG could be made"));
    }
  }
}

}  // namespace idr
