#pragma once

// Helpers shared by the workflow and command-line tests: pictures the fake OCR service
// recognises, person folders on disk, and 936/UTF-8 conversions for assertions.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "picture/jpeg_codec.h"
#include "picture/resample.h"
#include "platform/native_path.h"
#include "text/encodings.h"
#include "text/text.h"
#include "utf8_text.h"

namespace idr::test {

namespace fs = std::filesystem;

inline const std::string kIdName = "身份证正面.jpg";
inline const std::string kPortraitName = "人脸.jpg";
// The separator of the paths the system logs and lists, for the expected texts.
inline const std::string kSeparator(1, kPathSeparator);

// A real JPEG of the given size (a flat colour, so it stays small); the identity marker after its
// end makes the fake service "recognise" it.
inline std::string jpegPicture(int width, int height, const std::string& marker = {}) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint8_t>(60 * (i % 3));
  std::string bytes(encodeJpeg(image, 75).view());
  return bytes + marker;
}

inline void writeFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Person {
  std::string folder;  // under the root
  std::string number;
  std::string name;  // UTF-8
  std::string result() const { return number + "-" + name; }
  // A real picture (portraits are checked to be pictures) with bytes of this person's own.
  std::string portrait() const { return jpegPicture(16, 16, "portrait of " + name); }
};

// folder/身份证正面.jpg carrying the person's identity, folder/人脸.jpg with known bytes.
inline void writePerson(const fs::path& root, const Person& person, int width = 120) {
  writeFile(root / u8Path(person.folder) / u8Path(kIdName),
            jpegPicture(width, 80, "FAKE-ID:" + person.number + ":" + person.name + "\n"));
  writeFile(root / u8Path(person.folder) / u8Path(kPortraitName), person.portrait());
}

}  // namespace idr::test
