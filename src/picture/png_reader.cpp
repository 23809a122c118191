/*
 * Decodes a PNG held in memory through libpng, turning every colour type and depth into 8-bit RGB
 * laid over white and handing it row by row to a RowSink. decodePng checks the signature and
 * creates libpng's structures. readPicture sets the reader, the limits and the transformations,
 * then streams rows; it buffers the whole picture only when the PNG is interlaced. A libpng error
 * jumps back through onPngError to readPicture's setjmp, and PngReading's destructor frees
 * libpng's state on every path.
 */
#include "picture/png_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

namespace idr {
namespace {

// Everything that lives across libpng's longjmp sits here, outside the function that calls
// setjmp, so none of it is left indeterminate by the jump.
struct PngReading {
  ByteView data;
  std::size_t position = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_byte> pixels;  // one RGBA row, or the whole picture when interlaced
  std::vector<std::uint8_t> rgb;

  ~PngReading() {
    if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
  }
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
  // position never exceeds the data's size, so the subtraction cannot wrap. A read past the end
  // becomes a libpng error, which does not return here.
  if (length > reading->data.size() - reading->position) png_error(png, "truncated");
  std::memcpy(out, reading->data.data() + reading->position, length);
  reading->position += length;
}

void onPngError(png_structp png, png_const_charp) {
  // libpng needs its error handler not to return. Jumping to readPicture's setjmp makes that
  // function return false.
  png_longjmp(png, 1);
}
// Warnings are dropped; they do not stop the read.
void onPngWarning(png_structp, png_const_charp) {
}

void overWhite(const png_byte* rgba, std::uint8_t* rgb, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const unsigned alpha = rgba[3];
    for (int c = 0; c < 3; ++c) {
      // Blends with rounding: a black pixel at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127,
      // and alpha 255 gives the colour back unchanged.
      rgb[c] = static_cast<std::uint8_t>((rgba[c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
    }
  }
}

// Sizes the buffers; false when the picture is too large to hold.
bool prepareBuffers(PngReading& reading, std::size_t width, std::size_t height, bool interlaced) {
  const std::size_t rows = interlaced ? height : 1;
  // An interlaced picture is held whole as RGBA, width * height * 4 bytes, so its pixel count is
  // capped by kMaxBufferedPixels first.
  if (interlaced && width * height > kMaxBufferedPixels) return false;
  try {
    reading.pixels.assign(width * rows * 4, 0);
    reading.rgb.assign(width * 3, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool readPicture(PngReading& reading, RowSink& sink) {
  // A later libpng error lands here with a nonzero value. All state lives in reading, so returning
  // false leaves nothing indeterminate.
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_set_read_fn(reading.png, &reading, readFromMemory);
  // libpng refuses a header wider or taller than kMaxPictureSide before any buffer is sized.
  png_set_user_limits(reading.png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(reading.png, reading.info);

  // Every colour type and depth becomes 8-bit RGBA.
  const png_byte colourType = png_get_color_type(reading.png, reading.info);
  const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                        png_get_valid(reading.png, reading.info, PNG_INFO_tRNS) != 0;
  png_set_expand(reading.png);
  png_set_scale_16(reading.png);
  png_set_gray_to_rgb(reading.png);
  // A picture without alpha gets an opaque filler channel, so each pixel has four bytes either
  // way.
  if (!hasAlpha) png_set_filler(reading.png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(reading.png);
  png_read_update_info(reading.png, reading.info);

  const png_uint_32 width = png_get_image_width(reading.png, reading.info);
  const png_uint_32 height = png_get_image_height(reading.png, reading.info);
  // Confirms that the transformations produced four bytes per pixel before width * 4 is used as
  // the row size.
  if (png_get_rowbytes(reading.png, reading.info) != std::size_t{width} * 4) return false;
  if (!prepareBuffers(reading, width, height, passes > 1)) return false;
  if (!sink.start(static_cast<int>(width), static_cast<int>(height))) return false;

  const std::size_t stride = std::size_t{width} * 4;
  if (passes == 1) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(reading.png, reading.pixels.data(), nullptr);
      overWhite(reading.pixels.data(), reading.rgb.data(), width);
      sink.putRow(static_cast<int>(y), reading.rgb.data());
    }
  } else {
    // Each pass reads into the full buffer and fills in its own pixels of each row, so rows are
    // delivered only after the last pass.
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(reading.png, reading.pixels.data() + y * stride, nullptr);
      }
    }
    for (png_uint_32 y = 0; y < height; ++y) {
      overWhite(reading.pixels.data() + y * stride, reading.rgb.data(), width);
      sink.putRow(static_cast<int>(y), reading.rgb.data());
    }
  }
  // What follows the pixels (text, time, the end chunk) does not change the picture.
  return true;
}

}  // namespace

bool decodePng(ByteView data, RowSink& sink) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return false;
  PngReading reading;
  reading.data = data;
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (reading.png == nullptr) return false;
  reading.info = png_create_info_struct(reading.png);
  if (reading.info == nullptr) return false;
  return readPicture(reading, sink);
}

}  // namespace idr
