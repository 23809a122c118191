#include "recognition/offline/card_picture.h"

#include <cstddef>

#include "picture/bmp_reader.h"
#include "picture/gif_reader.h"
#include "picture/ico_reader.h"
#include "picture/jpeg_codec.h"
#include "picture/pcx_reader.h"
#include "picture/picture_format.h"
#include "picture/png_reader.h"
#include "picture/row_sink.h"

namespace idr::offline {

namespace {

// Enough detail for a card that fills a quarter of the frame: its name glyphs stay above 20 px.
constexpr int kWantedWidth = 2000;
constexpr int kWantedHeight = 1500;

class MatSink : public RowSink {
 public:
  bool start(int width, int height) override {
    if (width <= 0 || height <= 0 ||
        static_cast<long long>(width) * height > kMaxCardPicturePixels) {
      return false;
    }
    try {
      image_.create(height, width, CV_8UC3);
    } catch (const cv::Exception&) {
      return false;
    }
    return true;
  }
  void putRow(int y, const std::uint8_t* rgb) override {
    if (y < 0 || y >= image_.rows) return;
    auto* row = image_.ptr<std::uint8_t>(y);
    for (int x = 0; x < image_.cols; ++x) {
      const std::size_t at = 3 * static_cast<std::size_t>(x);
      row[at] = rgb[at + 2];
      row[at + 1] = rgb[at + 1];
      row[at + 2] = rgb[at];
    }
  }
  cv::Mat take() { return std::move(image_); }

 private:
  cv::Mat image_;
};

bool decodeInto(ByteView data, RowSink& sink) {
  switch (detectPictureFormat(data)) {
    case PictureFormat::jpeg:
      return decodeJpeg(data, sink, kWantedWidth, kWantedHeight);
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

cv::Mat decodeCardPicture(const Bytes& picture) {
  MatSink sink;
  if (!decodeInto(ByteView(picture.bytes(), picture.size()), sink)) return {};
  return sink.take();
}

}  // namespace idr::offline
