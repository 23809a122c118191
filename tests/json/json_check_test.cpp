#include "json/json_check.h"

#include <gtest/gtest.h>

#include "person_tree.h"

namespace idr::test {
namespace {

// Replies reach the script engine only when they are one JSON object; anything else could run
// as script.
TEST(ReplyCheck, OnlyAWholeJsonObjectPasses) {
  const struct {
    Text text;
    bool passes;
  } cases[] = {
      {"{}", true},
      {" \r\n{\"a\": [1, -2.5e3, true, false, null, {\"b\": \"\\u4e2d\\\"\"}]}\n", true},
      {gbk("{\"words\": \"张三\"}"), true},
      // 0x5C and 0x7C as second bytes of two-byte characters are no escape and no bar.
      {Text("{\"a\": \"\x95\x5C\"}"), true},
      {Text("{\"a\": \"\x95\x5C\", \"b\": 1}"), true},
      {"", false},
      {"null", false},
      {"[1, 2]", false},
      {"\"alert(1)\"", false},  // a quoted string would have its content evaluated
      {"{\"a\": 1};x = 2", false},
      {"{\"a\": 1}{}", false},
      {"{a: 1}", false},
      {"{'a': 1}", false},
      {"{\"a\": f()}", false},
      {"{\"a\": 01}", false},
      {"{\"a\": 1,}", false},
      {"{\"a\": \"tab\tinside\"}", false},
      {"{\"a\": \"\\x41\"}", false},
      {"{\"a\": \"open", false},
      {"{\"log_id\": 1, \"words_result\": {\"a\"  \"b\"}}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isJsonObjectText(c.text), c.passes) << c.text.str();
}

// A member named twice would be read last-wins: which copy the service meant cannot be told.
TEST(ReplyCheck, AMemberNamedTwiceInOneObjectIsRefused) {
  const struct {
    Text text;
    JsonShape shape;
  } cases[] = {
      {gbk(R"({"姓名": {"words": "张三"}, "姓名": {"words": "李四"}})"),
       JsonShape::duplicateMember},
      {gbk(R"({"w": {"姓名": 1, "\u59d3\u540d": 2}})"), JsonShape::duplicateMember},
      {R"({"a\/b": 1, "a/b": 2})", JsonShape::duplicateMember},
      {R"({"a": {"x": 1}, "b": {"x": 1}, "c": [{"x": 1}, {"x": 2}]})", JsonShape::object},
      {gbk(R"({"姓名": 1, "姓": 2, "名": 3})"), JsonShape::object},
      {R"({"a": 1, "a": )", JsonShape::notAnObject},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonObjectShape(c.text), c.shape) << c.text.str();
    EXPECT_EQ(isJsonObjectText(c.text), c.shape == JsonShape::object) << c.text.str();
  }
}

TEST(ReplyCheck, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string deep = "{\"a\":";
  for (int i = 0; i < 100000; ++i) deep += "[";
  EXPECT_FALSE(isJsonObjectText(Text(deep)));
}

}  // namespace
}  // namespace idr::test
