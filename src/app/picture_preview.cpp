#include "app/picture_preview.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace idr {

namespace {

// Decoding no larger than this lets the JPEG reader skip most of a phone photo's pixels while
// the box can still grow with the window (and with the screen's scale).
const QSize kLargestDecoded(1600, 1200);

}  // namespace

PicturePreview::PicturePreview(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // The picture follows the box, never the other way round.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PicturePreview::setPicture(const Bytes& picture) {
  picture_ = picture;
  image_ = QImage();
  if (!picture_.empty()) {
    QByteArray data =
        QByteArray::fromRawData(picture_.data(), static_cast<qsizetype>(picture_.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() &&
        (full.width() > kLargestDecoded.width() || full.height() > kLargestDecoded.height())) {
      reader.setScaledSize(full.scaled(kLargestDecoded, Qt::KeepAspectRatio));
    }
    image_ = reader.read();
  }
  showFitted();
}

void PicturePreview::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  showFitted();
}

void PicturePreview::showFitted() {
  if (image_.isNull()) {
    clear();
    return;
  }
  const qreal ratio = devicePixelRatioF();
  const QSize box = size() * ratio;
  QImage shown = image_;
  if (image_.width() > box.width() || image_.height() > box.height()) {
    shown = image_.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QPixmap pixmap = QPixmap::fromImage(shown);
  pixmap.setDevicePixelRatio(ratio);
  setPixmap(pixmap);
}

bool PicturePreview::showsPicture() const {
  return !pixmap().isNull();
}

}  // namespace idr
