#include "picture/picture.h"

#include "picture/jpeg_codec.h"
#include "picture/picture_decode.h"
#include "picture/picture_ending.h"
#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "picture/resample.h"
#include "platform/files.h"

namespace idr {
namespace {

// No file system takes a longer path; longer leading text is picture data.
constexpr int kLongestPath = 4096;
constexpr int kJpegQuality = 75;
// Headers sit at the start of a file; even JPEG files with many large segments before the frame
// header have it well within this.
constexpr std::size_t kHeaderSearchBytes = std::size_t{16} << 20;

ByteView viewOf(const Bytes& bytes) {
  return {bytes.bytes(), bytes.size()};
}

}  // namespace

int pictureWidth(const Bytes& pictureOrPath) {
  const Text path(pictureOrPath);
  if (!path.empty() && path.length() <= kLongestPath && fileExists(path)) {
    const Bytes file = readFileStart(path, kHeaderSearchBytes);
    return headerWidth(viewOf(file));
  }
  return headerWidth(viewOf(pictureOrPath));
}

PictureVerdict checkPictureDecodes(const Bytes& picture) {
  return checkPictureDecodes(viewOf(picture));
}

PictureVerdict checkPictureIsWhole(const Bytes& picture) {
  return checkPictureIsWhole(viewOf(picture));
}

bool downscalePicture(const Text& source, const Text& destination) {
  if (destination.empty()) return false;
  Bytes encoded;
  {
    // The source's bytes and the resampler live only until the small picture is encoded.
    const PictureFile file = readPictureFile(source);
    if (!file.verdict.ok()) return false;
    AreaResampler stretched(kDownscaledWidth, kDownscaledHeight);
    if (!decodePicture(viewOf(file.bytes), stretched, kDownscaledWidth, kDownscaledHeight).ok())
      return false;
    const std::optional<RgbImage> picture = stretched.result();
    if (!picture) return false;
    encoded = encodeJpeg(*picture, kJpegQuality);
  }
  return !encoded.empty() && writeFileAtomically(destination, encoded);
}

}  // namespace idr
