#include "text/format_controls.h"

#include <gtest/gtest.h>

#include "text/encodings.h"

namespace idr::test {
namespace {

// Invisible characters that turn or hide text are written out; every other character, and
// bytes that are no whole character, pass as they are.
TEST(FormatControls, AreShownAsEscapesAndNothingElseChanges) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"张三", "张三"},
      {"invoice\u202Efdp.exe", "invoice\\u202Efdp.exe"},
      {"a\u200Bb\u200Dc\uFEFF", "a\\u200Bb\\u200Dc\\uFEFF"},
      {"\u2066x\u2069\u061C", "\\u2066x\\u2069\\u061C"},
      {"tag\U000E0041", "tag\\uE0041"},
      {"Zoë😀 王䶮", "Zoë😀 王䶮"},
      {"\xE2\x80", "\xE2\x80"},  // cut short
      {"\xFF\xE2\x80\xAE", "\xFF\\u202E"},
      {"\\u202E", "\\u202E"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatControlsShownUtf8(c.text), c.shown) << c.text;
  EXPECT_EQ(formatControlsShown(textFromUtf8("住址\u202E")), textFromUtf8("住址\\u202E"));
}

}  // namespace
}  // namespace idr::test
