#include "recognition/offline/number_read.h"

#include <gtest/gtest.h>

#include "recognition/identity_number.h"
#include "text/encodings.h"

namespace idr::test {
namespace {

struct NumberReadCase {
  const char* read;    // as the recogniser gives it, UTF-8
  const char* number;  // what passes the checks; "" when the read is refused
  friend void PrintTo(const NumberReadCase& c, std::ostream* out) { *out << '"' << c.read << '"'; }
};

class NumberRead : public ::testing::TestWithParam<NumberReadCase> {};

// The whole path from the recogniser's text to the checked number, as the engine takes it.
TEST_P(NumberRead, TheShapesOfXAndFullWidthDigitsPassTheChecks) {
  const Text read =
      normalizeIdentityNumber(utf8ToText(Bytes(offline::asciiNumberRead(GetParam().read))));
  EXPECT_EQ(findIdentityNumber(read).number, Text(GetParam().number)) << GetParam().read;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberRead,
    ::testing::Values(
        NumberReadCase{"11010519491231002X", "11010519491231002X"},
        NumberReadCase{"11010519491231002x", "11010519491231002X"},
        NumberReadCase{"11010519491231002×", "11010519491231002X"},   // multiplication sign
        NumberReadCase{"11010519491231002Х", "11010519491231002X"},   // Cyrillic capital
        NumberReadCase{"11010519491231002х", "11010519491231002X"},   // Cyrillic small
        NumberReadCase{"11010519491231002Ｘ", "11010519491231002X"},  // full-width
        NumberReadCase{"１１０１０５１９４９１２３１００２Ｘ", "11010519491231002X"},
        NumberReadCase{"110105 19491231 002×", "11010519491231002X"},
        NumberReadCase{"110105　19491231　002X", "11010519491231002X"},  // ideographic spaces
        NumberReadCase{"110105194912310×2X", ""},  // an X where a digit belongs
        NumberReadCase{"11010519491231002Y", ""}, NumberReadCase{"1101051949123100Z2", ""},
        NumberReadCase{"110105194912310О22", ""},  // a Cyrillic O is no zero
        NumberReadCase{"110105194912310021", ""},  // wrong check character
        NumberReadCase{"", ""}));

}  // namespace
}  // namespace idr::test
