// Command-line face of picture preparation for the side-by-side benchmark script:
//   picture_tool downscale SOURCE DESTINATION
//   picture_tool width FILE
//   picture_tool make-photo DESTINATION WIDTH HEIGHT QUALITY   (a synthetic phone-like photo)
//   picture_tool request FILE   (the request picture made in memory: how, its size, or why not)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "picture/jpeg_codec.h"
#include "picture/picture.h"
#include "picture/picture_file.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "recognition/cloud/request_picture.h"

namespace {

// Smooth light and shade with fine grain, which JPEG compresses about as well as a camera
// picture: a few bits per pixel at high quality.
idr::RgbImage syntheticPhoto(int width, int height) {
  idr::RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
  std::mt19937 random(42);
  std::normal_distribution<float> grain(0.0f, 9.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      const float base[3] = {
          128 + 90 * std::sin(6.0f * u + 2.0f * v),
          128 + 80 * std::cos(4.0f * v - 3.0f * u),
          128 + 70 * std::sin(9.0f * u * v + 1.0f),
      };
      for (int c = 0; c < 3; ++c) {
        const float value = base[c] + grain(random);
        image.pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::fmin(255.0f, std::fmax(0.0f, value)));
      }
    }
  }
  return image;
}

idr::Text argText(const char* arg) {
  return idr::textFromNativePath(arg);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "downscale") == 0) {
    return idr::downscalePicture(argText(argv[2]), argText(argv[3])) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "width") == 0) {
    std::printf("%d\n", idr::pictureWidth(idr::readWholeFile(argText(argv[2]))));
    return 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "make-photo") == 0) {
    const idr::Bytes jpeg =
        idr::encodeJpeg(syntheticPhoto(std::atoi(argv[3]), std::atoi(argv[4])), std::atoi(argv[5]));
    return idr::writeFileAtomically(argText(argv[2]), jpeg) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "request") == 0) {
    const idr::PictureFile file = idr::readPictureFile(argText(argv[2]));
    const idr::RequestPicture picture =
        file.verdict.ok() ? idr::requestPicture(file.bytes) : idr::RequestPicture{};
    const idr::PictureVerdict& verdict = file.verdict.ok() ? picture.verdict : file.verdict;
    if (!verdict.ok()) {
      std::printf("refused: %s\n", verdict.reason.c_str());
      return 1;
    }
    std::printf("%s %d x %d, %zu bytes\n", picture.reencoded ? "made anew" : "original",
                picture.width, picture.height, picture.bytes.size());
    return 0;
  }
  std::fprintf(stderr,
               "usage: picture_tool downscale SOURCE DESTINATION | width FILE |\n"
               "       make-photo DESTINATION WIDTH HEIGHT QUALITY | request FILE\n");
  return 2;
}
