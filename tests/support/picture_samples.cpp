/*
 * Builds picture files in memory for tests: BMP, PNG, JPEG, GIF, PCX and icon files, from a pixel
 * callback or fixed bytes. It also makes patched copies whose headers claim other sizes or carry
 * an Exif orientation. PNG and JPEG go through libpng and libjpeg, whose error exits become a long
 * jump that cleans up. readJpeg decodes a JPEG and exposes its quantisation and Huffman tables for
 * comparison with referenceQuantTables and standardHuffmanBits.
 */
#include "picture_samples.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace idr::test {
namespace {

// The manager must stay the first member: libjpeg passes a pointer to it as info->err, and jumpOut
// casts that pointer to the whole JpegFailure to reach the jump buffer.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
// Replaces libjpeg's error_exit, which must not return; it jumps back to the setjmp in jpegOf or
// readJpeg.
[[noreturn]] void jumpOut(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// libpng write callback: the io pointer is the Bytes that pngOf registered, and each block libpng
// emits is appended to it.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<Bytes*>(png_get_io_ptr(png))
      ->append(std::string_view(reinterpret_cast<const char*>(data), length));
}

// Row y of the picture as RGB bytes, into a buffer of width * 3.
template <typename Byte>
void fillRgbRow(std::vector<Byte>& row, int width, int y, const PixelAt& pixel) {
  for (int x = 0; x < width; ++x) {
    const Rgb c = pixel(x, y);
    row[x * 3] = c.red;
    row[x * 3 + 1] = c.green;
    row[x * 3 + 2] = c.blue;
  }
}

// The little-endian writers append the low byte first, as the BMP, GIF, PCX, TIFF and icon headers
// need. setBe32 instead overwrites four bytes in place, high byte first, as PNG stores its
// integers.
void putLe16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void putLe32(std::string& out, std::uint32_t value) {
  putLe16(out, value & 0xFFFF);
  putLe16(out, value >> 16);
}
void setBe32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Bitwise CRC-32, as PNG chunks carry it.
std::uint32_t crc32Of(std::string_view data) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

std::string bmpHeader(int width, int height, std::uint32_t dataSize) {
  // A 14-byte file header followed by a 40-byte info header, so pixel data starts at offset 54 and
  // the file size is 54 plus dataSize. It declares one plane and 24 bits per pixel, with the
  // remaining fields zero.
  std::string out = "BM";
  putLe32(out, 54 + dataSize);
  putLe32(out, 0);
  putLe32(out, 54);
  putLe32(out, 40);
  putLe32(out, static_cast<std::uint32_t>(width));
  putLe32(out, static_cast<std::uint32_t>(height));
  putLe16(out, 1);
  putLe16(out, 24);
  for (int i = 0; i < 6; ++i) putLe32(out, 0);
  return out;
}

}  // namespace

Bytes bmpOf(int width, int height, const PixelAt& pixel) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
  // 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  std::string out = bmpHeader(width, height, static_cast<std::uint32_t>(stride * height));
  std::string row(stride, '\0');
  // A positive height means bottom-up rows, so the last picture row is written first, each pixel
  // as blue, green, red.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      const std::size_t at = static_cast<std::size_t>(x) * 3;
      row[at] = static_cast<char>(c.blue);
      row[at + 1] = static_cast<char>(c.green);
      row[at + 2] = static_cast<char>(c.red);
    }
    out += row;
  }
  return Bytes(out);
}

Bytes bmpHeaderClaiming(int width, int height) {
  return Bytes(bmpHeader(width, height, 0));
}

Bytes gifWithScreen(int screenWidth, int screenHeight) {
  std::string out = "GIF89a";
  putLe16(out, static_cast<unsigned>(screenWidth));
  putLe16(out, static_cast<unsigned>(screenHeight));
  out += std::string("\x80\x00\x00", 3);                   // two-colour global table
  out += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);       // black, white
  out += std::string("\x2C\0\0\0\0\x01\0\x01\0\x00", 10);  // 1 x 1 frame at 0,0
  out += std::string("\x02\x02\x44\x01\x00", 5);           // LZW: clear, 0, end
  out += ';';
  return Bytes(out);
}

Bytes pcxOf(int width, int height, std::uint8_t grey, bool withData) {
  // The 128-byte PCX header holds the identifier, version 5, run-length encoding and 8 bits per
  // plane, then the window as last column and last row.
  std::string out(128, '\0');
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  std::string header;
  putLe16(header, 0);
  putLe16(header, 0);
  putLe16(header, static_cast<unsigned>(width - 1));
  putLe16(header, static_cast<unsigned>(height - 1));
  out.replace(4, 8, header);
  // Three planes of one byte each give RGB; bytes per line must be even, so a width of 3 gives 4.
  out[65] = 3;
  const unsigned bytesPerLine = static_cast<unsigned>(width + (width & 1));
  out[66] = static_cast<char>(bytesPerLine & 0xFF);
  out[67] = static_cast<char>(bytesPerLine >> 8);
  out[68] = 1;
  if (withData) {
    // Each byte as a run of one, so that any grey level is allowed.
    for (int i = 0; i < height * 3 * static_cast<int>(bytesPerLine); ++i) {
      // A byte with both top bits set marks a run count, so a grey of 0xC0 or more cannot be
      // written raw; 0xC1 is a run of one before the value. There are bytesPerLine bytes for each
      // of three planes per row.
      out += static_cast<char>(0xC1);
      out += static_cast<char>(grey);
    }
  }
  return Bytes(out);
}

Bytes withPngSize(const Bytes& png, std::uint32_t width, std::uint32_t height) {
  std::string out = png.str();
  // IHDR data starts at offset 16, after the 8-byte signature, the length and the type; width and
  // height are its first eight bytes. Its CRC at 29 covers 17 bytes: the type at 12 and the 13
  // data bytes.
  setBe32(out, 16, width);
  setBe32(out, 20, height);
  setBe32(out, 29, crc32Of(std::string_view(out).substr(12, 17)));
  return Bytes(out);
}

Bytes withJpegFrameSize(const Bytes& jpeg, int width, int height) {
  std::string out = jpeg.str();
  // Searches after the start marker for the first baseline (C0) or progressive (C2) frame header.
  // Height sits five bytes past the 0xFF and width seven, both big-endian; the loop bound keeps i
  // + 8 inside the string.
  for (std::size_t i = 2; i + 9 < out.size(); ++i) {
    const auto marker = static_cast<unsigned char>(out[i + 1]);
    if (static_cast<unsigned char>(out[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      out[i + 5] = static_cast<char>(height >> 8);
      out[i + 6] = static_cast<char>(height & 0xFF);
      out[i + 7] = static_cast<char>(width >> 8);
      out[i + 8] = static_cast<char>(width & 0xFF);
      return Bytes(out);
    }
  }
  throw std::runtime_error("no frame header");
}

Bytes withExifOrientation(const Bytes& jpeg, int orientation) {
  std::string tiff = "II*";
  tiff += '\0';
  putLe32(tiff, 8);       // the first directory
  putLe16(tiff, 1);       // one entry
  putLe16(tiff, 0x0112);  // orientation, SHORT, one value
  putLe16(tiff, 3);
  putLe32(tiff, 1);
  putLe16(tiff, static_cast<unsigned>(orientation));
  putLe16(tiff, 0);
  putLe32(tiff, 0);  // no further directory
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  std::string segment = "\xFF\xE1";
  // The segment length counts its own two bytes plus the payload: 6 + 26 = 32 payload bytes give
  // 34.
  segment += static_cast<char>((payload.size() + 2) >> 8);
  segment += static_cast<char>((payload.size() + 2) & 0xFF);
  // The APP1 segment goes right after the two-byte start-of-image marker, making it the file's
  // first segment.
  return Bytes(jpeg.str().substr(0, 2) + segment + payload + jpeg.str().substr(2));
}

Bytes iconOf(const Bytes& png) {
  std::string out;
  // The icon directory holds a reserved field, type 1 and one image. Its single 16-byte entry
  // leaves the dimension bytes zero and points at the PNG at offset 22, just past the 6 + 16
  // header bytes.
  putLe16(out, 0);
  putLe16(out, 1);
  putLe16(out, 1);
  out += std::string(8, '\0');  // width, height, colours, reserved, planes, bit count
  putLe32(out, static_cast<std::uint32_t>(png.size()));
  putLe32(out, 22);
  return Bytes(out + png.str());
}

Bytes pngOf(int width, int height, const PixelAt& pixel) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng long-jumps here on any write error; the structures are freed before throwing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png write failed");
  }
  png_set_write_fn(png, &out, appendToBytes, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    fillRgbRow(row, width, y, pixel);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes jpegOf(int width, int height, const PixelAt& pixel, int quality, bool progressive) {
  jpeg_compress_struct info;
  JpegFailure failure;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&failure.manager);
  // Without this, libjpeg's default error exit would end the process.
  failure.manager.error_exit = jumpOut;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    throw std::runtime_error("jpeg write failed");
  }
  jpeg_create_compress(&info);
  // libjpeg allocates and grows buffer itself; it is copied into Bytes before the compressor is
  // destroyed, then released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    fillRgbRow(row, width, y, pixel);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

Rgb DecodedJpeg::at(int x, int y) const {
  // Pixels are stored row by row, three bytes each: in a picture 4 wide, (1, 2) starts at (2 * 4 +
  // 1) * 3 = 27.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

DecodedJpeg readJpeg(const Bytes& file) {
  DecodedJpeg result;
  // An empty file, or any decode error below, returns a DecodedJpeg before ok is ever set.
  if (file.empty()) return result;
  jpeg_decompress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jumpOut;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return DecodedJpeg{};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.bytes(), file.size());
  jpeg_read_header(&info, TRUE);
  result.width = static_cast<int>(info.image_width);
  result.height = static_cast<int>(info.image_height);
  result.components = info.num_components;
  result.progressive = info.progressive_mode;
  result.arithmetic = info.arith_code;
  for (JQUANT_TBL* table : info.quant_tbl_ptrs) {
    if (table == nullptr) continue;
    std::array<std::uint16_t, 64> values{};
    for (int i = 0; i < 64; ++i) values[i] = table->quantval[i];
    result.quantTables.push_back(values);
  }
  // DC tables come first, then AC tables. bits holds libjpeg's per-length code counts: 17 entries
  // with the first unused.
  for (JHUFF_TBL* const* tables : {info.dc_huff_tbl_ptrs, info.ac_huff_tbl_ptrs}) {
    for (int slot = 0; slot < NUM_HUFF_TBLS; ++slot) {
      if (tables[slot] == nullptr) continue;
      std::array<std::uint8_t, 17> bits{};
      for (int i = 0; i < 17; ++i) bits[i] = tables[slot]->bits[i];
      result.huffmanBits.push_back(bits);
    }
  }
  // Requesting RGB output makes every decoded row width * 3 bytes even for a greyscale file,
  // matching the buffer size. components still reports what the file itself has.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  result.rgb.resize(static_cast<std::size_t>(result.width) * result.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = result.rgb.data() + std::size_t{info.output_scanline} * result.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  result.ok = true;
  return result;
}

// Returns the tables libjpeg would write at this quality, for comparison with readJpeg's. No
// picture is encoded, and the default error manager is kept.
std::vector<std::array<std::uint16_t, 64>> referenceQuantTables(int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  std::vector<std::array<std::uint16_t, 64>> tables;
  for (JQUANT_TBL* table : info.quant_tbl_ptrs) {
    if (table == nullptr) continue;
    std::array<std::uint16_t, 64> values{};
    for (int i = 0; i < 64; ++i) values[i] = table->quantval[i];
    tables.push_back(values);
  }
  jpeg_destroy_compress(&info);
  return tables;
}

std::vector<std::array<std::uint8_t, 17>> standardHuffmanBits() {
  // A plain encode carries libjpeg's standard tables; read them back from the file.
  return readJpeg(jpegOf(16, 16, [](int, int) { return Rgb{1, 2, 3}; })).huffmanBits;
}

Bytes fixture(const std::string& name) {
  const char* root = std::getenv("IDR_FIXTURES");
  // ctest sets IDR_FIXTURES; a test binary started by hand finds them beside its sources.
  std::filesystem::path folder =
      root != nullptr ? std::filesystem::path(root)
                      : std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
  Bytes data = readFile(folder / "picture" / name);
  // An empty fixture file counts as missing too, because readFile returns empty bytes for an
  // unopenable file.
  if (data.empty()) throw std::runtime_error("missing fixture " + name);
  return data;
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::string(std::istreambuf_iterator<char>(in), {}));
}

void writeFile(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

}  // namespace idr::test
