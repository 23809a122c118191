#include "app/picture_preview.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace idr {

PicturePreview::PicturePreview(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
}

void PicturePreview::setPicture(const Bytes& picture) {
  picture_ = picture;
  if (picture_.empty()) {
    clear();
    return;
  }
  QByteArray data =
      QByteArray::fromRawData(picture_.data(), static_cast<qsizetype>(picture_.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // Decoding at the shown size lets the JPEG reader skip most of a phone photo's pixels.
  const QSize full = reader.size();
  if (full.isValid() && (full.width() > width() || full.height() > height())) {
    reader.setScaledSize(full.scaled(size(), Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  if (image.isNull()) {
    clear();
    return;
  }
  if (image.width() > width() || image.height() > height()) {
    image = image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  setPixmap(QPixmap::fromImage(image));
}

bool PicturePreview::showsPicture() const {
  return !pixmap().isNull();
}

}  // namespace idr
