/*
 * Decodes the first image of a GIF held in memory with giflib, which pulls bytes through
 * readFromMemory from a MemoryInput. decodeGif walks the records, keeping the transparent index
 * from graphic control extensions, until the first image descriptor. readFrame then buffers the
 * whole frame's palette indices, de-interlaced, before the sink is started. Each screen row is
 * filled white, overlaid with the frame's opaque pixels and handed to the sink top to bottom.
 * GifFile closes the giflib handle on every return.
 */
#include "picture/gif_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <gif_lib.h>

namespace idr {
namespace {

struct MemoryInput {
  ByteView data;
  std::size_t position = 0;
};

// Copies at most what is left after `position`, so a short final read returns fewer bytes and
// later reads return 0; a negative length counts as 0.
int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(length, 0)), input->data.size() - input->position);
  std::memcpy(out, input->data.data() + input->position, count);
  input->position += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// The transparent colour index of a graphic control extension, or -1.
int transparentIndex(const GifByteType* extension) {
  // Byte 0 is the block length and bit 0 of byte 1 the transparency flag; a block shorter than 4
  // bytes has no index byte.
  if (extension == nullptr || extension[0] < 4 || (extension[1] & 0x01) == 0) return -1;
  return extension[4];
}

// Reads the rows of the current frame into `indices` (width x height), undoing interlacing.
bool readFrame(GifFileType* gif, std::vector<GifPixelType>& indices, int width, int height,
               bool interlaced) {
  auto readRow = [&](int y) {
    return DGifGetLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) == GIF_OK;
  };
  if (!interlaced) {
    for (int y = 0; y < height; ++y) {
      if (!readRow(y)) return false;
    }
    return true;
  }
  // The four interlace passes: for height 5, pass 1 gives row 0, pass 2 row 4, pass 3 row 2, pass
  // 4 rows 1 and 3.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) {
      if (!readRow(y)) return false;
    }
  }
  return true;
}

}  // namespace

bool decodeGif(ByteView data, RowSink& sink) {
  MemoryInput input{data, 0};
  int error = 0;
  GifFile gif(DGifOpen(&input, readFromMemory, &error));
  if (!gif) return false;
  const int screenWidth = gif->SWidth;
  const int screenHeight = gif->SHeight;
  if (screenWidth <= 0 || screenHeight <= 0) return false;

  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) != GIF_OK) return false;
    if (record == TERMINATE_RECORD_TYPE) return false;  // no frame at all
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif.get(), &code, &extension) != GIF_OK) return false;
      // A later control extension replaces an earlier one, so only the last one before the image
      // counts.
      if (code == GRAPHICS_EXT_FUNC_CODE) transparent = transparentIndex(extension);
      // Drains the remaining sub-blocks so the next record type is read from the right place.
      while (extension != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &extension) != GIF_OK) return false;
      }
      continue;
    }
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    return false;
  }

  if (DGifGetImageDesc(gif.get()) != GIF_OK) return false;
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr || frame.Width <= 0 || frame.Height <= 0) {
    return false;
  }
  // Refused before allocating, since the whole frame is held at once.
  if (static_cast<std::size_t>(frame.Width) * frame.Height > kMaxBufferedPixels) return false;

  std::vector<GifPixelType> indices;
  std::vector<std::uint8_t> row;
  try {
    indices.resize(static_cast<std::size_t>(frame.Width) * frame.Height);
    row.resize(static_cast<std::size_t>(screenWidth) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!readFrame(gif.get(), indices, frame.Width, frame.Height, frame.Interlace)) return false;
  // The sink starts only after the frame was read completely, so truncated data never starts it.
  if (!sink.start(screenWidth, screenHeight)) return false;

  for (int y = 0; y < screenHeight; ++y) {
    std::fill(row.begin(), row.end(), 0xFF);
    const int frameY = y - frame.Top;
    if (frameY >= 0 && frameY < frame.Height) {
      const GifPixelType* source = indices.data() + static_cast<std::size_t>(frameY) * frame.Width;
      // Clips a frame reaching past the screen: screen 10 wide, Left 6, Width 8 gives x 6 to 9,
      // source 0 to 3.
      const int from = std::max(0, frame.Left);
      const int to = std::min(screenWidth, frame.Left + frame.Width);
      for (int x = from; x < to; ++x) {
        const int index = source[x - frame.Left];
        if (index == transparent) continue;
        std::uint8_t* pixel = row.data() + static_cast<std::size_t>(x) * 3;
        if (index < colours->ColorCount) {
          pixel[0] = colours->Colors[index].Red;
          pixel[1] = colours->Colors[index].Green;
          pixel[2] = colours->Colors[index].Blue;
        } else {
          // Indices beyond the colour map become black.
          pixel[0] = pixel[1] = pixel[2] = 0;
        }
      }
    }
    sink.putRow(y, row.data());
  }
  return true;
}

}  // namespace idr
