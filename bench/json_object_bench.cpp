// One recognition's use of JsonObject: construct, parse the token reply, read the token, parse
// the identity-card reply, read the fields, destroy. The same job through nlohmann::json is
// the reference figure.
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "json/json_object.h"
#include "text/encodings.h"

namespace {

using idr::Bytes;
using idr::JsonObject;
using idr::Text;

const char kTokenReply[] =
    R"({"refresh_token":"25.b55fe1d287227ca97aab219bb249b8ab.315360000.1798284651.282335-8574074",)"
    R"("expires_in":2592000,"session_key":"9mzdWT\/YmQ7oEi9WCRWbXd0YCcrSYQY6kKZjObKunlcKcZt95j9)"
    R"(\/q1aJqbVXihpQOXK84o5WLJ8e7d4cXOi0VUFDP66pQ","access_token":"24.6c5e1ff107f0e8bcef8c46d)"
    R"(3424a0e78.2592000.1485516651.282335-8574074","scope":"public vis-ocr_ocr","session_secret":)"
    R"("dfac94a3489fe9fca7c3221cbf7525ff"})";

// If the fixture file is missing, the stream yields nothing and the reply comes back empty rather
// than failing.
Text idCardReply() {
  std::ifstream in(IDR_FIXTURES_DIR "/json/idcard_front_reply.json", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return idr::utf8ToText(Bytes(content.str()));
}

// Turns a UTF-8 literal into Text, so paths with Chinese keys are in the same encoding as the
// reply they are looked up in.
Text gbk(const char* utf8) {
  return idr::utf8ToText(Bytes(utf8));
}

// Each iteration builds a fresh JsonObject and parses twice into it, so construction, both parses
// and all six reads are timed together.
void BM_JsonObjectRecognitionSequence(benchmark::State& state) {
  const Text token = kTokenReply;
  const Text reply = idCardReply();
  const Text numberPath = gbk("words_result.公民身份号码['words']");
  const Text namePath = gbk("words_result.姓名['words']");
  // The paths mix bracketed and dotted key access, so both forms are measured.
  const Text addressPath = gbk("words_result.住址.words");
  for (auto _ : state) {
    JsonObject json;
    json.parse(token);
    benchmark::DoNotOptimize(json.getText("access_token"));
    json.parse(reply);
    benchmark::DoNotOptimize(json.getText(numberPath));
    benchmark::DoNotOptimize(json.getText(namePath));
    benchmark::DoNotOptimize(json.getText("words_result_num"));
    benchmark::DoNotOptimize(json.getText(addressPath));
    benchmark::DoNotOptimize(json.getText("words_result[0].words"));
  }
  // The label gives the reply's size in Text length, so runs on different fixtures can be told
  // apart.
  state.SetLabel(std::to_string(reply.length()) + " byte reply");
}
BENCHMARK(BM_JsonObjectRecognitionSequence)->Unit(benchmark::kMicrosecond);

// The same reads through a plain JSON library, with the same 936 <-> UTF-8 conversions.
Text field(const nlohmann::json& value) {
  // Strings are converted from UTF-8 back to Text and null becomes empty Text. Anything else, such
  // as the number in words_result_num, becomes its JSON text, so 3 becomes "3".
  if (value.is_string()) return idr::utf8ToText(Bytes(value.get<std::string>()));
  if (value.is_null()) return {};
  return Text(value.dump());
}

void BM_NlohmannRecognitionSequence(benchmark::State& state) {
  const Text token = kTokenReply;
  const Text reply = idCardReply();
  for (auto _ : state) {
    // With no callback and exceptions turned off, malformed input yields a discarded value instead
    // of throwing. Converting to UTF-8 first keeps the encoding cost inside the timed loop.
    auto tokenJson = nlohmann::json::parse(idr::textToUtf8(token).str(), nullptr, false);
    benchmark::DoNotOptimize(field(tokenJson.value("access_token", nlohmann::json())));
    auto json = nlohmann::json::parse(idr::textToUtf8(reply).str(), nullptr, false);
    const auto& words = json["words_result"];
    benchmark::DoNotOptimize(field(words["公民身份号码"]["words"]));
    benchmark::DoNotOptimize(field(words["姓名"]["words"]));
    benchmark::DoNotOptimize(field(json["words_result_num"]));
    benchmark::DoNotOptimize(field(words["住址"]["words"]));
    // words_result is indexed only when it is an array; otherwise field receives a null value and
    // returns empty Text.
    benchmark::DoNotOptimize(field(words.is_array() ? words[0]["words"] : nlohmann::json()));
  }
}
BENCHMARK(BM_NlohmannRecognitionSequence)->Unit(benchmark::kMicrosecond);

// The parts of the sequence: one engine with its helper script, one parse of the reply.
void BM_JsonObjectConstruct(benchmark::State& state) {
  for (auto _ : state) {
    JsonObject json;
    // Passing the engine to DoNotOptimize keeps the construction from being optimised away.
    benchmark::DoNotOptimize(json.getEngine());
  }
}
BENCHMARK(BM_JsonObjectConstruct)->Unit(benchmark::kMicrosecond);

void BM_JsonObjectGetText(benchmark::State& state) {
  JsonObject json;
  // The reply is parsed once, outside the loop, so each iteration times only the path lookup and
  // the conversion of its result.
  json.parse(idCardReply());
  const Text namePath = gbk("words_result.姓名['words']");
  for (auto _ : state) benchmark::DoNotOptimize(json.getText(namePath));
}
BENCHMARK(BM_JsonObjectGetText)->Unit(benchmark::kMicrosecond);

}  // namespace
