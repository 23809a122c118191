#include "picture/jpeg_codec.h"

// jpeglib.h needs the standard definitions first.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

namespace idr {
namespace {

// A real progressive picture has a dozen scans; thousands of empty ones would each walk the
// whole coefficient buffer.
constexpr int kMaxProgressiveScans = 256;

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the setjmp of the routine that started the work. Warnings are not printed; a premature end
// of data (or of a scan's data) is remembered, because the rest of such a picture would be
// invented grey.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool prematureEnd;
};

// Called by libjpeg between the passes over the input: stops a scan flood.
void onJpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->progressive_mode && info->input_scan_number > kMaxProgressiveScans) {
    common->err->msg_code = JERR_TOO_LITTLE_DATA;  // any fatal code; only the jump matters
    common->err->error_exit(common);
  }
}

bool isMemoryRefusal(int code) {
  return code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY || code == JERR_TFILE_CREATE;
}

[[noreturn]] void onJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->manager.num_warnings++;
  // Data that ends, or reaches the next marker, before the picture does.
  if (errors->manager.msg_code == JWRN_JPEG_EOF || errors->manager.msg_code == JWRN_HIT_MARKER)
    errors->prematureEnd = true;
}

void installErrors(JpegErrors& errors, j_common_ptr info) {
  info->err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = onJpegError;
  errors.manager.emit_message = onJpegMessage;
  errors.prematureEnd = false;
}

// The smallest M in M/8 whose output still covers the wanted size in each direction (or the
// full size where the picture is smaller than wanted in that direction).
void chooseScale(jpeg_decompress_struct& info, int wantedWidth, int wantedHeight) {
  const unsigned needWidth = std::min<unsigned>(info.image_width, wantedWidth);
  const unsigned needHeight = std::min<unsigned>(info.image_height, wantedHeight);
  info.scale_denom = 8;
  for (unsigned numerator = 1; numerator <= 8; ++numerator) {
    info.scale_num = numerator;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width >= needWidth && info.output_height >= needHeight) return;
  }
}

// Adobe's CMYK JPEGs store inverted values; others store them plainly.
void cmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, unsigned width, bool inverted) {
  for (unsigned x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      unsigned value = inverted ? cmyk[c] : 255u - cmyk[c];
      rgb[c] = static_cast<std::uint8_t>((value * k + 127) / 255);
    }
  }
}

}  // namespace

bool decodeJpeg(ByteView data, RowSink& sink, int wantedWidth, int wantedHeight,
                bool* tooMuchMemory) {
  if (tooMuchMemory != nullptr) *tooMuchMemory = false;
  if (data.empty()) return false;
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_progress_mgr progress{};
  installErrors(errors, reinterpret_cast<j_common_ptr>(&info));
  if (setjmp(errors.jump)) {
    if (tooMuchMemory != nullptr) *tooMuchMemory = isMemoryRefusal(errors.manager.msg_code);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  // Beyond this libjpeg would want a temporary file, which this build does not have: it
  // stops with an error instead.
  info.mem->max_memory_to_use = kMaxJpegDecoderBytes;
  progress.progress_monitor = onJpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  chooseScale(info, wantedWidth, wantedHeight);
  jpeg_start_decompress(&info);

  const unsigned width = info.output_width;
  if (!sink.start(static_cast<int>(width), static_cast<int>(info.output_height))) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Buffers from libjpeg's own pools, released with the decompressor on every path.
  auto common = reinterpret_cast<j_common_ptr>(&info);
  JSAMPARRAY row =
      (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * info.output_components, 1);
  JSAMPARRAY rgb = cmyk ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 3, 1) : row;
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, row, 1) != 1 || errors.prematureEnd) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    if (cmyk) cmykToRgb(row[0], rgb[0], width, info.saw_Adobe_marker);
    sink.putRow(y, rgb[0]);
  }
  jpeg_finish_decompress(&info);
  const bool complete = !errors.prematureEnd;
  jpeg_destroy_decompress(&info);
  return complete;
}

Bytes encodeJpeg(const RgbImage& image, int quality) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    return {};
  }
  jpeg_compress_struct info;
  JpegErrors errors;
  // libjpeg grows this buffer with malloc; it is freed on every path.
  struct Output {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
  } output;
  installErrors(errors, reinterpret_cast<j_common_ptr>(&info));
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(output.buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &output.buffer, &output.size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  info.optimize_coding = TRUE;
  info.smoothing_factor = 0;
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  while (info.next_scanline < info.image_height) {
    // libjpeg's interface is not const-correct; it only reads the rows.
    JSAMPROW row = const_cast<JSAMPLE*>(image.pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes result(output.buffer, output.size);
  jpeg_destroy_compress(&info);
  std::free(output.buffer);
  return result;
}

}  // namespace idr
