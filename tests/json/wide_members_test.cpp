// The bracket rewrite of wide member names must never change what a statement means.
#include "json/wide_members.h"

#include <string>

#include <gtest/gtest.h>

#include "json/json_object.h"

namespace idr::test {
namespace {

TEST(WideMembers, OnlyDotMembersOfIdeographsChange) {
  const std::pair<const char*, const char*> cases[] = {
      {"da.words_result.姓名['words'] != null", "da.words_result[\"姓名\"]['words'] != null"},
      {"da.w.公民身份号码.words", "da.w[\"公民身份号码\"].words"},
      {"da.a姓_1", "da[\"a姓_1\"]"},
      {"da.姓名\n.住址", "da[\"姓名\"]\n[\"住址\"]"},
      // Left alone: strings, comments, regular expressions, numbers, spaced or mixed names.
      {"'da.姓名' + \"x.名\"", "'da.姓名' + \"x.名\""},
      {"da.x // .姓名", "da.x // .姓名"},
      {"da /* .姓名 */", "da /* .姓名 */"},
      {"/a.姓/.test(da)", "/a.姓/.test(da)"},
      {"x = /[/.姓]/g", "x = /[/.姓]/g"},
      {"return /.姓/", "return /.姓/"},
      {"1.姓名", "1.姓名"},
      {"da. 姓名", "da. 姓名"},
      {"da.姓名，", "da.姓名，"},
      {"da.\\u59d3", "da.\\u59d3"},
      {"da.ä姓", "da.ä姓"},
      {"a / 2.姓 / b", "a / 2.姓 / b"},
      {"da.words", "da.words"},
  };
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(bracketWideMembers(source), expected) << source;
  }
}

}  // namespace
}  // namespace idr::test
