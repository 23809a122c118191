#pragma once

#include <optional>

#include "text/text.h"

namespace idr {

// The fields on the front of an identity card, in the card's order.
enum class CardFieldKind { name, sex, ethnicity, birth, address, number };

inline constexpr CardFieldKind kCardFieldKinds[] = {
    CardFieldKind::name,  CardFieldKind::sex,     CardFieldKind::ethnicity,
    CardFieldKind::birth, CardFieldKind::address, CardFieldKind::number,
};

// The label the card prints beside the field ("姓名", "公民身份号码"), which is also the key
// the OCR service gives it and the roster's column header.
const Text& cardFieldLabel(CardFieldKind field);

// The field a label names; nothing for a label that is none of the card's.
std::optional<CardFieldKind> cardFieldOfLabel(const Text& label);

}  // namespace idr
