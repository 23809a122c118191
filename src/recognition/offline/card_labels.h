#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

namespace idr::offline {

// Whether a picture shows colour at all: a black-and-white copy or scan of a card has none, and
// the card's labels are then told apart from other writing by their place alone.
enum class PictureColour { colour, greyOnly };

// Of a straightened card (or any BGR picture): greyOnly when hardly a pixel has any hue.
PictureColour colourOf(const cv::Mat& picture);

// The card's labels (姓名 性别 民族 出生 住址 公民身份号码, in UTF-8) that are not where the layout
// of a card's front puts them on a straightened 856 x 540 picture. On a card in colour a label
// counts only in blue: a picture that merely holds an 18-digit number (a form, a letter, another
// card) has no blue writing there. On a grey picture any writing there counts.
std::vector<std::string> labelsNotSeen(const cv::Mat& card, PictureColour colour);

// Where the label 公民身份号码 stands on a straightened card. On a grey picture the labels' places
// hold writing of any kind (a card's back does too), so the engine reads this one to be sure.
cv::Rect numberLabelPlace();

// Whether a read of numberLabelPlace() (UTF-8) is the label: at least a third of its
// characters, in its order.
bool readsAsNumberLabel(std::string_view utf8);

// Whether the picture shows the front of a card: at most two labels lost to glare.
bool showsCardLabels(const cv::Mat& card, PictureColour colour);
bool showsCardLabels(const cv::Mat& card);  // in the card's own colour

}  // namespace idr::offline
