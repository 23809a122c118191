#include "picture/picture.h"

#include "platform/files.h"
#include "picture/bmp_reader.h"
#include "picture/gif_reader.h"
#include "picture/ico_reader.h"
#include "picture/jpeg_codec.h"
#include "picture/pcx_reader.h"
#include "picture/picture_format.h"
#include "picture/png_reader.h"
#include "picture/resample.h"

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

bool decodeInto(ByteView data, RowSink& sink, int wantedWidth, int wantedHeight) {
  switch (detectPictureFormat(data)) {
    case PictureFormat::jpeg:
      return decodeJpeg(data, sink, wantedWidth, wantedHeight);
    case PictureFormat::png:
      return decodePng(data, sink);
    case PictureFormat::gif:
      return decodeGif(data, sink);
    case PictureFormat::bmp:
      return decodeBmp(data, sink);
    case PictureFormat::icon:
      return decodeIcon(data, sink);
    case PictureFormat::pcx:
      return decodePcx(data, sink);
    case PictureFormat::unknown:
      return false;
  }
  return false;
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

bool downscalePicture(const Text& source, const Text& destination) {
  if (destination.empty()) return false;
  Bytes encoded;
  {
    // The source's bytes and the resampler live only until the small picture is encoded.
    const Bytes data = readWholeFile(source);
    AreaResampler stretched(kDownscaledWidth, kDownscaledHeight);
    if (!decodeInto(viewOf(data), stretched, kDownscaledWidth, kDownscaledHeight)) return false;
    const std::optional<RgbImage> picture = stretched.result();
    if (!picture) return false;
    encoded = encodeJpeg(*picture, kJpegQuality);
  }
  return !encoded.empty() && writeFileAtomically(destination, encoded);
}

}  // namespace idr
