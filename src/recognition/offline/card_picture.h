#pragma once

#include <opencv2/core.hpp>

#include "text/bytes.h"

namespace idr::offline {

// The largest picture the offline engine decodes, in pixels; larger ones are refused rather
// than allowed to exhaust memory. Card photographs from phones are 12 to 50 megapixels.
inline constexpr long long kMaxCardPicturePixels = 50'000'000;

// A photograph decoded into 8-bit BGR by the program's own picture readers (JPEG, PNG, GIF, BMP,
// ICO, PCX, told apart by content). JPEGs larger than about 2000 pixels across are decoded at a
// reduced scale, which the card finder does not need anyway. Empty when unreadable or too large.
cv::Mat decodeCardPicture(const Bytes& picture);

}  // namespace idr::offline
