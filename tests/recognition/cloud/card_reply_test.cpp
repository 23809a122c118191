#include "recognition/cloud/card_reply.h"

#include <string>

#include <gtest/gtest.h>

#include "utf8_text.h"

namespace idr::test {
namespace {

constexpr char kNumber[] = "11010519491231002X";

// A card reply whose 住址 words are `address` (JSON string content, as the service sends it).
Text replyWithAddress(const std::string& address) {
  return gbk(std::string(R"({"words_result": {"公民身份号码": {"words": ")") + kNumber +
             R"("}, "姓名": {"words": "张三"}, "住址": {"words": ")" + address +
             R"("}}, "words_result_num": 3})");
}

std::string addressOf(const CardReading& reading) {
  for (const CardField& field : reading.fields)
    if (field.kind == CardFieldKind::address) return utf8(field.words);
  return "(none)";
}

// Only "%" with two hexadecimal digits is the service's encoding; everything else is the card's.
TEST(CardReply, OnlyWhatTheServiceEncodesIsDecoded) {
  const struct {
    const char* sent;
    const char* read;
  } cases[] = {
      {"北京市1+1号", "北京市1+1号"},
      {"A%2BB", "A+B"},
      {"%E5%8C%97%E4%BA%AC", "北京"},
      {"100%", "100%"},
      {"50%x", "50%x"},
      {"a%00b", "a%00b"},  // a zero byte would end the text early
      {"% 1", "% 1"},
  };
  for (const auto& c : cases) {
    const CardReading reading = readCardReply(replyWithAddress(c.sent));
    EXPECT_EQ(reading.failure, ReadFailure::none) << c.sent;
    EXPECT_EQ(addressOf(reading), c.read) << c.sent;
  }
}

TEST(CardReply, AReplyNamingAMemberTwiceIsRefused) {
  for (const std::string& reply : {
           std::string(R"({"words_result": {"公民身份号码": {"words": ")") + kNumber +
               R"("}, "姓名": {"words": "张三"}, "姓名": {"words": "李四"}}})",
           std::string(R"({"words_result": {"公民身份号码": {"words": ")") + kNumber +
               R"("}, "姓名": {"words": "张三", "words": "李四"}}})",
           std::string(R"({"error_code": 0, "words_result": {"公民身份号码": {"words": ")") +
               kNumber + R"("}, "姓名": {"words": "张三"}}, "error_code": 0})",
       }) {
    const CardReading reading = readCardReply(gbk(reply));
    EXPECT_EQ(reading.failure, ReadFailure::badReply) << reply;
    EXPECT_EQ(reading.problem.kind, ReadProblemKind::replyDuplicateMember) << reply;
    EXPECT_TRUE(reading.name.empty()) << reply;
  }
}

}  // namespace
}  // namespace idr::test
