#include "picture/ico_reader.h"

#include <algorithm>

#include "picture/bmp_reader.h"
#include "picture/png_reader.h"

namespace idr {

bool decodeIcon(ByteView file, RowSink& sink) {
  // Directory: reserved 0, type 1 (icon) or 2 (cursor), entry count; then 16-byte entries
  // whose last two fields are the size and offset of the picture data.
  if (file.size() < 22 || readLe16(file, 0) != 0) return false;
  const std::uint32_t type = readLe16(file, 2);
  if ((type != 1 && type != 2) || readLe16(file, 4) == 0) return false;
  const std::size_t size = readLe32(file, 6 + 8);
  const std::size_t offset = readLe32(file, 6 + 12);
  if (offset < 22 || offset >= file.size() || size == 0) return false;
  const ByteView picture = file.subspan(offset, std::min(size, file.size() - offset));
  if (picture.size() >= 8 && picture[0] == 0x89 && picture[1] == 'P' && picture[2] == 'N' &&
      picture[3] == 'G') {
    return decodePng(picture, sink);
  }
  return decodeIconBitmap(picture, sink);
}

}  // namespace idr
