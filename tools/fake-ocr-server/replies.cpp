/*
 * Builds the fake service's JSON reply bodies with nlohmann's ordered_json, so members are written
 * in the order they are inserted. It covers token grants and token errors, a recognition result
 * filled from an Identity, a result with no card found, and error bodies whose message is looked
 * up from the error code.
 */
#include "replies.h"

#include <map>

#include <nlohmann/json.hpp>

namespace fake_ocr {

namespace {

using Json = nlohmann::ordered_json;

// One recognised field, holding its text and the pixel box it was read from, with location
// inserted before words.
Json field(const std::string& words, int top, int left, int width, int height) {
  return Json{{"location", {{"top", top}, {"left", left}, {"width", width}, {"height", height}}},
              {"words", words}};
}

}  // namespace

std::string tokenReply(const std::string& accessToken, long long expiresIn) {
  Json reply{
      {"refresh_token", "25.fake-refresh-token.315360000.1800000000.282335-1"},
      {"expires_in", expiresIn},
      {"session_key", "9mzdDZXu3dENdFZQurfg0Vz8slgSgvvOAUebNFzyzcpQ5EnbxbF+hfG9DQkpUVQdh4p6H"},
      {"access_token", accessToken},
      {"scope", "public vis-ocr_ocr brain_ocr_idcard wise_adapt"},
      {"session_secret", "2cd168c725825017b2bd0df39a29d2b4"}};
  return reply.dump();
}

std::string tokenError(const std::string& error, const std::string& description) {
  return Json{{"error", error}, {"error_description", description}}.dump();
}

std::string recognitionReply(const Identity& identity, std::uint64_t logId) {
  const std::string& number = identity.number;
  // substr(6, 8) takes characters 7 to 14 as the birth date. The number needs at least 17
  // characters, because index 16 is read next.
  std::string birth = number.substr(6, 8);
  // Sex follows the parity of the 17th character: an odd digit gives 男 and an even one gives 女.
  bool male = (number[16] - '0') % 2 == 1;
  Json words{{"住址", field("北京市东城区景山前街4号", 360, 206, 480, 92)},
             {"公民身份号码", field(number, 668, 404, 704, 62)},
             {"出生", field(birth, 276, 198, 398, 46)},
             {"姓名", field(identity.name, 118, 206, 158, 58)},
             {"性别", field(male ? "男" : "女", 196, 202, 30, 44)},
             {"民族", field("汉", 196, 428, 32, 40)}};
  // words_result_num is fixed at 6, matching the six members put into words.
  Json reply{{"log_id", logId},         {"direction", 0},        {"image_status", "normal"},
             {"idcard_number_type", 1}, {"words_result", words}, {"words_result_num", 6}};
  return reply.dump();
}

std::string emptyRecognitionReply(std::uint64_t logId) {
  Json reply{{"log_id", logId},
             {"direction", 0},
             {"image_status", "non_idcard"},
             {"idcard_number_type", -1},
             {"words_result", Json::object()},
             {"words_result_num", 0}};
  return reply.dump();
}

std::string serviceError(int code, std::uint64_t logId) {
  // Built once on the first call and shared by every later call.
  static const std::map<int, std::string> messages{{1, "Unknown error"},
                                                   {2, "Service temporarily unavailable"},
                                                   {3, "Unsupported openapi method"},
                                                   {17, "Open api daily request limit reached"},
                                                   {18, "Open api qps request limit reached"},
                                                   {110, "Access token invalid or no longer valid"},
                                                   {111, "Access token expired"},
                                                   {216100, "invalid param"},
                                                   {216101, "not enough param"},
                                                   {216200, "empty image"},
                                                   {216201, "image format error"},
                                                   {216633, "recognize idcard error"},
                                                   {282000, "internal error"}};
  auto found = messages.find(code);
  // Codes not in the table get the same text as code 1, e.g. 999 gives "Unknown error" while
  // error_code stays 999.
  std::string message = found == messages.end() ? "Unknown error" : found->second;
  return Json{{"log_id", logId}, {"error_code", code}, {"error_msg", message}}.dump();
}

}  // namespace fake_ocr
