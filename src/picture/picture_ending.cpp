#include "picture/picture_ending.h"

#include <algorithm>
#include <array>
#include <optional>

#include "picture/picture_decode.h"
#include "picture/picture_format.h"

namespace idr {

namespace {

PictureVerdict cutShort() {
  return PictureVerdict::refused(PictureProblem::corrupt,
                                 "the picture data is damaged or truncated");
}

// Where the entropy-coded data of the first scan begins: past the marker segments (an EXIF
// block may hold a whole thumbnail JPEG, end marker included), or nothing if no scan starts.
std::optional<std::size_t> firstScanData(ByteView data) {
  const std::optional<JpegSegment> scan =
      findJpegSegment(data, [](std::uint8_t marker) { return marker == 0xDA; });
  if (!scan) return std::nullopt;
  return scan->at + scan->length;
}

// Cameras and phones may add bytes after the end marker; they do not make the picture partial.
bool jpegEndsAfterItsScan(ByteView data) {
  const std::optional<std::size_t> scan = firstScanData(data);
  if (!scan) return false;
  constexpr std::array<std::uint8_t, 2> kEnd{0xFF, 0xD9};
  const ByteView rest = data.subspan(*scan);
  return std::find_end(rest.begin(), rest.end(), kEnd.begin(), kEnd.end()) != rest.end();
}

// The closing chunk: zero length, type IEND, its CRC; nothing the decoder needs may follow it.
bool pngHasItsClosingChunk(ByteView data) {
  constexpr std::array<std::uint8_t, 12> kClosing{0,   0,   0,    0,    'I',  'E',
                                                  'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  constexpr std::size_t kSignatureAndHeader = 8 + 25;
  if (data.size() < kSignatureAndHeader + kClosing.size()) return false;
  const ByteView rest = data.subspan(kSignatureAndHeader);
  return std::search(rest.begin(), rest.end(), kClosing.begin(), kClosing.end()) != rest.end();
}

}  // namespace

PictureVerdict checkPictureIsWhole(ByteView data) {
  if (PictureVerdict verdict = checkPictureHeader(data); !verdict.ok()) return verdict;
  switch (detectPictureFormat(data)) {
    case PictureFormat::jpeg:
      return jpegEndsAfterItsScan(data) ? PictureVerdict{} : cutShort();
    case PictureFormat::png:
      return pngHasItsClosingChunk(data) ? PictureVerdict{} : cutShort();
    default:
      return checkPictureDecodes(data);
  }
}

}  // namespace idr
