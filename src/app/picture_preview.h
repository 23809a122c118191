#pragma once

#include <QImage>
#include <QLabel>

#include "text/bytes.h"

namespace idr {

// The preview box: shows picture data given as Bytes, fitted into the box with its proportions
// kept (photographs are far larger than the box), and fitted again when the window is resized.
// Keeps the Bytes so they can be read back.
class PicturePreview : public QLabel {
  Q_OBJECT

 public:
  explicit PicturePreview(QWidget* parent = nullptr);

  // Empty or undecodable Bytes clear the picture (undecodable ones are still kept).
  void setPicture(const Bytes& picture);
  const Bytes& picture() const { return picture_; }
  bool showsPicture() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showFitted();

  Bytes picture_;
  QImage image_;  // decoded, no larger than the largest box it is likely to be shown in
};

}  // namespace idr
