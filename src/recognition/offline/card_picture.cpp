#include "recognition/offline/card_picture.h"

#include <cstddef>

#include "picture/picture_decode.h"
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

}  // namespace

cv::Mat decodeCardPicture(const Bytes& picture) {
  MatSink sink;
  // The header's claims are checked against the limits before any pixel is decoded.
  const ByteView data(picture.bytes(), picture.size());
  if (!decodePicture(data, sink, kWantedWidth, kWantedHeight).ok()) return {};
  return sink.take();
}

}  // namespace idr::offline
