/*
 * Keeps the card's labels in one table indexed by CardFieldKind, and maps kinds to labels and
 * labels back to kinds.
 */
#include "recognition/card_fields.h"

#include "text/encodings.h"

namespace idr {

namespace {

// The one table of the card's labels, in the order of CardFieldKind.
const Text& labelAt(std::size_t index) {
  static const Text kLabels[] = {textFromUtf8("姓名"), textFromUtf8("性别"),
                                 textFromUtf8("民族"), textFromUtf8("出生"),
                                 textFromUtf8("住址"), textFromUtf8("公民身份号码")};
  // This checks only the count; the table's order must still match kCardFieldKinds by hand.
  static_assert(std::size(kLabels) == std::size(kCardFieldKinds));
  return kLabels[index];
}

}  // namespace

const Text& cardFieldLabel(CardFieldKind field) {
  return labelAt(static_cast<std::size_t>(field));
}

std::optional<CardFieldKind> cardFieldOfLabel(const Text& label) {
  // A linear search over the six kinds; the first label that is equal wins.
  for (const CardFieldKind field : kCardFieldKinds) {
    if (cardFieldLabel(field) == label) return field;
  }
  return std::nullopt;
}

}  // namespace idr
