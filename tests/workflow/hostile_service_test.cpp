#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_run_fixture.h"
#include "workflow/roster_recorder.h"

namespace idr::test {
namespace {

constexpr char kNumber[] = "11010519491231002X";

// A card reply as the service shapes it, with the 姓名 member and what follows it given as JSON.
std::string cardReply(const std::string& nameWords, const std::string& more = {}) {
  return std::string(R"({"log_id": 1, "image_status": "normal", "idcard_number_type": 1, )") +
         R"("words_result": {"公民身份号码": {"words": ")" + kNumber + R"("}, )" +
         R"("姓名": {"words": )" + nameWords + "}" + more + "}, " + R"("words_result_num": 2})";
}

// Runs over person folders p0, p1, ... against the stand-in service, with retries that do not
// wait, so each case is about how the run ends.
class HostileService : public BatchRun {
 protected:
  void SetUp() override {
    BatchRun::SetUp();
    options.parallelReads = 1;
    retries.rateLimitPause = std::chrono::milliseconds(1);
    retries.transientPause = std::chrono::milliseconds(1);
  }

  std::vector<Person> writePersons(int count) {
    std::vector<Person> people;
    for (int i = 0; i < count; ++i) {
      people.push_back({"p" + std::to_string(i), kNumber, "张三"});
      writePerson(root, people.back());
    }
    return people;
  }

  // The names in the person's folder after the run.
  std::set<std::string> namesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / u8Path(folder)))
      names.insert(u8String(entry.path().filename()));
    return names;
  }
};

// A card's printed text is the card holder's to choose: nothing in it, nor anything else the
// reply holds beside the 姓名 string, may name the portrait.
TEST_F(HostileService, OnlyTheNameStringNamesThePortrait) {
  const std::string renamed = std::string(kNumber) + "-张三.jpg";
  struct Case {
    const char* what;
    std::string reply;
    const char* outcome;  // the portrait's new name, or the reason of the failure
  } cases[] = {
      {"an encoded quote in the address after the name",
       cardReply(
           R"("张三")",
           R"(, "住址": {"words": "x%22}, %22姓名%22: {%22words%22: %22李四%22}, %22z%22: {%22words%22: %22"})"),
       renamed.c_str()},
      {"a member counted as a line of the result",
       cardReply(R"("张三")", R"(, "0": {"words": "李四"})"), renamed.c_str()},
      {"true for the name", cardReply("true"), "未识别到姓名"},
      {"a list for the name", cardReply(R"(["李四"])"), "未识别到姓名"},
      {"a percent-encoded name", cardReply(R"("%E5%BC%A0%E4%B8%89")"), renamed.c_str()},
      {"error_code 0 beside the result",
       cardReply(R"("张三")").replace(1, 0, R"("error_code": 0, "error_msg": "", )"),
       renamed.c_str()},
      {"a result padded to 2 MiB",
       cardReply(R"("张三")", R"(, "住址": {"words": ")" + std::string(2 << 20, 'x') + "\"}"),
       "识别服务的回复过大"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    fs::remove_all(sur);
    recorder.lines.clear();
    const Person person = writePersons(1).front();
    server.setCardReply(c.reply);

    const BatchSummary summary = run();
    ASSERT_EQ(recorder.lines.size(), 1u);
    if (std::string(c.outcome).ends_with(".jpg")) {
      EXPECT_EQ(summary.succeeded, 1) << recorder.lines[0];
      EXPECT_EQ(namesIn(person.folder), (std::set<std::string>{c.outcome, kIdName}));
      EXPECT_EQ(readFile(sur / u8Path(c.outcome)), person.portrait());
    } else {
      EXPECT_EQ(summary.failed, 1);
      EXPECT_NE(recorder.lines[0].find(std::string("处理失败：") + c.outcome + "（文件夹："),
                std::string::npos)
          << recorder.lines[0];
      EXPECT_EQ(namesIn(person.folder), (std::set<std::string>{kIdName, kPortraitName}));
    }
  }
}

// A service that cannot be reached stops the run after a few persons instead of costing every
// person its deadline; other failures of single persons do not.
TEST_F(HostileService, ThreePersonsInARowThatCannotReachTheServiceStopTheRun) {
  struct Case {
    const char* control;
    RunStop stop;
    int failed;
  } cases[] = {
      {"idcard=drip&drip_interval_ms=100", RunStop::serviceUnavailable, 3},
      {"idcard=drop", RunStop::serviceUnavailable, 3},
      {"token=drop", RunStop::serviceUnavailable, 3},
      {"idcard=no-card", RunStop::none, 5},
  };
  options.service.deadlineMs = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    fs::remove_all(root);
    recorder.lines.clear();
    server.reset();
    server.control(c.control);
    writePersons(5);

    const BatchSummary summary = run();
    EXPECT_EQ(summary.stop, c.stop);
    EXPECT_EQ(summary.failed, c.failed);
    EXPECT_EQ(summary.notAttempted, 5 - c.failed);
    ASSERT_EQ(recorder.lines.size(), 5u);
    for (std::size_t i = static_cast<std::size_t>(c.failed); i < 5; ++i)
      EXPECT_TRUE(recorder.lines[i].starts_with("未处理：识别服务不可用，运行已停止（文件夹："))
          << recorder.lines[i];
  }
}

TEST_F(HostileService, ErrorEighteenThatOutlastsTheRetriesStopsTheRunWithAdvice) {
  writePersons(4);
  server.setIdcardMode("qps-limit");

  const BatchSummary summary = run();
  EXPECT_EQ(summary.stop, RunStop::rateLimited);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.notAttempted, 3);
  EXPECT_EQ(utf8(summary.stopReason), "识别服务一再回复请求过于频繁，运行已停止：请调低每秒请求数");
  ASSERT_EQ(recorder.lines.size(), 4u);
  EXPECT_TRUE(recorder.lines[3].starts_with("未处理：" + utf8(summary.stopReason) + "（文件夹："));
}

// Invisible format characters from a reply (a right-to-left override turns "gpj.exe" round)
// are shown as escapes in the log line and in the roster's cells, never raw; the name the checks
// refused stays out of its column, in the reason.
TEST_F(HostileService, BidiAndFormatControlsAreShownEscaped) {
  writePersons(1);
  // U+202E and U+200B in the name (which the checks refuse) and in the address.
  server.setCardReply(
      cardReply(R"("张\u202e三")", R"(, "住址": {"words": "北京\u200b市\u202egpj.exe"})"));
  RosterRecorder roster(recorder, textPath(root));
  rows = listedRows(textPath(root), options.suffix);
  CloudCardReader reader(options.service, options.keys);
  const BatchSummary summary = runBatchRenaming(rows, options, reader, roster, stop);

  EXPECT_EQ(summary.failed, 1);
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_NE(recorder.lines[0].find("张\\u202E三"), std::string::npos) << recorder.lines[0];
  ASSERT_EQ(roster.roster().persons.size(), 1u);
  const Table table = rosterTable(roster.roster());
  EXPECT_EQ(utf8(table.rows[0][2]), "");
  EXPECT_NE(utf8(table.rows[0][10]).find("张\\u202E三"), std::string::npos)
      << utf8(table.rows[0][10]);
  EXPECT_EQ(utf8(table.rows[0][6]), "北京\\u200B市\\u202Egpj.exe");
  for (const Text& cell : table.rows[0]) {
    for (const char* control : {"\u202E", "\u200B"})
      EXPECT_EQ(utf8(cell).find(control), std::string::npos) << utf8(cell);
  }
}

}  // namespace
}  // namespace idr::test
