// What the number's label reads as on a grey picture, where its place alone tells a front from
// a page that merely holds writing there.
#include "recognition/offline/card_labels.h"

#include <gtest/gtest.h>

namespace idr::offline {
namespace {

TEST(NumberLabel, ReadsAsTheLabelWhenAThirdOfItsCharactersStandInOrder) {
  const struct {
    const char* read;
    bool label;
  } cases[] = {
      {"公民身份号码", true},
      {"公民典务考", true},  // a faint copy's small print
      {"么民身份号", true},
      {"身份", true},
      {"民公", false},  // out of order
      {"公", false},
      {"有效期限", false},  // the back's labels at the same place
      {"签发机关", false},
      {"中华人民共和国", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(readsAsNumberLabel(c.read), c.label) << c.read;
}

}  // namespace
}  // namespace idr::offline
