/*
 * Screens picture bytes and then decodes them into a RowSink. checkPictureHeader refuses a picture
 * by its byte count, by its format and by the size its header claims. decodePicture runs that
 * check first, then hands the data to the reader that the first bytes pick, and turns a failed
 * read into a verdict. checkPictureDecodes sends every row into a DiscardingSink, so it tests only
 * whether the data decodes whole.
 */
#include "picture/picture_decode.h"

#include "picture/bmp_reader.h"
#include "picture/gif_reader.h"
#include "picture/ico_reader.h"
#include "picture/jpeg_codec.h"
#include "picture/pcx_reader.h"
#include "picture/png_reader.h"

namespace idr {

PictureVerdict checkPictureHeader(ByteView data, PictureSize* size) {
  if (data.size() > kMaxPictureFileBytes)
    return PictureVerdict::refused(PictureProblem::fileTooLarge, "the picture exceeds 64 MiB");
  const PictureFormat format = detectPictureFormat(data);
  if (format == PictureFormat::unknown)
    return PictureVerdict::refused(PictureProblem::unknownFormat, "not a picture format read here");
  const std::optional<PictureSize> claimed = headerSize(data);
  if (!claimed || claimed->width <= 0 || claimed->height <= 0)
    return PictureVerdict::refused(PictureProblem::corrupt, "the picture header is damaged");
  // The product is taken in 64 bits. A header claiming 50000 by 50000 gives 2.5 billion pixels,
  // which would overflow int.
  if (std::int64_t{claimed->width} * claimed->height > kMaxPicturePixels ||
      claimed->width > kMaxPictureSide || claimed->height > kMaxPictureSide) {
    return PictureVerdict::refused(PictureProblem::tooManyPixels,
                                   "the picture claims more than 100 megapixels");
  }
  // The size is written only when every check has passed; a refused picture leaves *size as it
  // was.
  if (size != nullptr) *size = *claimed;
  return {};
}

PictureVerdict decodePicture(ByteView data, RowSink& sink, int wantedWidth, int wantedHeight) {
  if (PictureVerdict verdict = checkPictureHeader(data); !verdict.ok()) return verdict;
  bool decoded = false;
  bool tooMuchMemory = false;
  // checkPictureHeader has already refused an unknown format, so the unknown case only completes
  // the switch.
  switch (detectPictureFormat(data)) {
    case PictureFormat::jpeg:
      decoded = decodeJpeg(data, sink, wantedWidth, wantedHeight, &tooMuchMemory);
      break;
    case PictureFormat::png:
      decoded = decodePng(data, sink);
      break;
    case PictureFormat::gif:
      decoded = decodeGif(data, sink);
      break;
    case PictureFormat::bmp:
      decoded = decodeBmp(data, sink);
      break;
    case PictureFormat::icon:
      decoded = decodeIcon(data, sink);
      break;
    case PictureFormat::pcx:
      decoded = decodePcx(data, sink);
      break;
    case PictureFormat::unknown:
      break;
  }
  if (decoded) return {};
  // Only the JPEG reader reports memory; every other failed read is taken as damaged data.
  if (tooMuchMemory) {
    return PictureVerdict::refused(PictureProblem::tooMuchMemory,
                                   "decoding the picture would need too much memory");
  }
  return PictureVerdict::refused(PictureProblem::corrupt,
                                 "the picture data is damaged or truncated");
}

PictureVerdict checkPictureDecodes(ByteView data) {
  DiscardingSink sink;
  return decodePicture(data, sink, 1, 1);
}

}  // namespace idr
