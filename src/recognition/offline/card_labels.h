#pragma once

#include <opencv2/core.hpp>

namespace idr::offline {

// Whether a straightened 856 x 540 picture shows the front of an identity card: the field labels
// (姓名 性别 民族 出生 住址 公民身份号码) are printed in blue, at their places left of the fields.
// A picture that merely holds an 18-digit number (a form, a letter, another card) has no blue
// writing there. Two labels may be lost to glare.
bool showsCardLabels(const cv::Mat& card);

}  // namespace idr::offline
