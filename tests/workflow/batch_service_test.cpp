/*
 * Runs whole batches over person folders written into `root` and checks the outcome of each run.
 * Each test first sets the fixture's `server` to add latency, a rate limit, a daily quota, refused
 * keys or a card request that hangs. It then checks the summary counts, the stop reason, the lines
 * in `recorder.lines` and the server's request counts. `cardRows` recovers the order in which the
 * run met the cards from the fixture's `rows`, so expected log lines follow that order and not an
 * assumed directory order. `untouched` proves a folder was not renamed by comparing its portrait
 * file with `person.portrait()`. The checks test replaces the server with a `CannedService` that
 * returns one fixed reply per case.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch_run_fixture.h"
#include "canned_service.h"

namespace idr::test {
namespace {

// Persons with valid numbers, in folders whose names sort as the list shows them.
std::vector<Person> persons(int count) {
  // Both tables hold eight entries, so `count` must be at most 8.
  static const char* const kNumbers[] = {
      "11010519491231002X", "110105198001010016", "110105198001010024", "110105198001010032",
      "110105198001010040", "110105198001010059", "110105198001010067", "110105198001010075",
  };
  static const char* const kNames[] = {"张甲", "张乙", "张丙", "张丁",
                                       "张戊", "张己", "张庚", "张辛"};
  std::vector<Person> list;
  list.reserve(count);
  // Folders are named "p" plus the index, such as "p0" to "p7"; with a single digit each, they
  // sort in list order.
  for (int i = 0; i < count; ++i) list.push_back({"p" + std::to_string(i), kNumbers[i], kNames[i]});
  return list;
}

// The batch run against a stand-in service that misbehaves as each test asks.
class BatchService : public BatchRun {
 protected:
  // The card rows in the order the run meets them.
  std::vector<std::string> cardRows() const {
    std::vector<std::string> cards;
    for (const Text& row : rows) {
      // A row counts as a card row only when it ends with the separator and the card picture's
      // file name; portrait rows and other rows are skipped.
      if (utf8(row).ends_with(kSeparator + kIdName)) cards.push_back(utf8(row));
    }
    return cards;
  }

  // The folder of a card row under the listed folder, as the lines name it.
  static std::string folderOf(const std::string& card) {
    // For example, a card row ending in "p3", the separator and the card name gives "p3".
    return u8String(u8Path(card).parent_path().filename());
  }

  bool untouched(const Person& person) const {
    // This holds only while the portrait still has its original name and bytes; a rename or a
    // rewrite makes `readFile` return something else.
    return readFile(root / u8Path(person.folder) / u8Path(kPortraitName)) == person.portrait();
  }
};

TEST_F(BatchService, ParallelReadsAreLoggedAndCommittedInListOrder) {
  const std::vector<Person> people = persons(8);
  for (const Person& person : people) writePerson(root, person);
  // A latency of 50 ms with four reads in flight lets replies arrive out of order, yet the log
  // must still follow the order in which the cards were met.
  server.setLatencyMs(50);
  options.parallelReads = 4;

  const BatchSummary summary = run();
  EXPECT_EQ(summary.succeeded, 8);
  std::vector<std::string> expected;
  for (const std::string& card : cardRows()) {
    for (const Person& person : people) {
      // The folder name is matched between two separators, so a folder name is not matched inside
      // a longer path part.
      if (card.find(kSeparator + person.folder + kSeparator) != std::string::npos)
        expected.push_back(person.result() + " 处理成功");
    }
  }
  EXPECT_EQ(recorder.lines, expected);
  // All eight reads share one access token.
  EXPECT_EQ(server.stats().tokenRequests, 1);
  EXPECT_EQ(utf8(summary.copyFolder), u8String(sur));
}

TEST_F(BatchService, TheAccountsLimitKeepsErrorEighteenOutOfTheLog) {
  for (const Person& person : persons(8)) writePerson(root, person);
  // The server refuses more than four requests a second, and the run paces itself to the same four
  // even with six reads allowed; zero refusals shows that the pacing holds.
  server.setQpsLimit(4);
  options.requestsPerSecond = 4;
  options.parallelReads = 6;

  EXPECT_EQ(run().succeeded, 8);
  EXPECT_EQ(server.stats().qpsRefusals, 0);
  EXPECT_EQ(server.stats().tokenRequests, 1);
}

TEST_F(BatchService, RefusedKeysStopTheRunAfterTheFirstPerson) {
  const std::vector<Person> people = persons(4);
  for (const Person& person : people) writePerson(root, person);
  // With this token mode the token request fails, so no card request is ever sent: the first
  // person fails and the other three are not attempted.
  server.setTokenMode("bad-secret");

  const BatchSummary summary = run();
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.notAttempted, 3);
  EXPECT_EQ(summary.stop, RunStop::refusedKeys);
  EXPECT_EQ(server.stats().tokenRequests, 1);
  EXPECT_EQ(server.stats().cardRequests, 0);

  const std::vector<std::string> cards = cardRows();
  ASSERT_EQ(recorder.lines.size(), 4u);
  // Only the first card met carries the token failure; every later line reports that the run
  // stopped because the keys cannot be used.
  EXPECT_EQ(recorder.lines[0], "处理失败：取访问令牌失败：Secret Key 与 API Key 不匹配" +
                                   inFolder(folderOf(cards[0])));
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_EQ(recorder.lines[i], "未处理：密钥不可用，运行已停止" + inFolder(folderOf(cards[i])));
  // No folder was renamed, including the person who failed.
  for (const Person& person : people) EXPECT_TRUE(untouched(person));
}

TEST_F(BatchService, AUsedUpQuotaStopsTheRun) {
  const std::vector<Person> people = persons(3);
  for (const Person& person : people) writePerson(root, person);
  // With a quota of one call and one read at a time, the order is fixed: the first person
  // succeeds, the second hits the used-up quota and the third is never tried.
  server.setDailyQuota(1);
  options.parallelReads = 1;

  const BatchSummary summary = run();
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.notAttempted, 1);
  EXPECT_EQ(summary.stop, RunStop::quota);
  const std::vector<std::string> cards = cardRows();
  ASSERT_EQ(recorder.lines.size(), 3u);
  EXPECT_EQ(recorder.lines[1],
            "处理失败：账号今天的调用次数已用完（代码 17）" + inFolder(folderOf(cards[1])));
  EXPECT_EQ(recorder.lines[2],
            "未处理：账户的调用额度已用完，运行已停止" + inFolder(folderOf(cards[2])));
}

TEST_F(BatchService, AStopEndsARunWaitingForAServiceThatNeverAnswers) {
  const std::vector<Person> people = persons(3);
  for (const Person& person : people) writePerson(root, person);
  // The card request is held for 600000 ms, far longer than the test waits, so only a stop can end
  // the run.
  server.control("idcard=slow&delay_ms=600000");

  BatchSummary summary;
  // The run goes on its own thread; the loop below waits until the first card request reaches the
  // server, then the stop is requested, and `join` returns only if the stop cuts the wait short.
  std::thread runner([&] { summary = run(); });
  while (server.stats().cardRequests == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop.request();
  runner.join();

  EXPECT_EQ(summary.stop, RunStop::cancelled);
  // The person whose request was in flight is counted as not attempted, not as failed.
  EXPECT_EQ(summary.notAttempted, 3);
  EXPECT_EQ(summary.succeeded + summary.failed, 0);
  ASSERT_EQ(recorder.lines.size(), 3u);
  EXPECT_TRUE(recorder.lines[0].starts_with("未处理：运行已停止（文件夹："));
  for (const Person& person : people) EXPECT_TRUE(untouched(person));
}

TEST_F(BatchService, TheSecondPersonWithTheSameIdentityFailsAndTheFirstCopyStays) {
  const Person first{"甲", "11010519491231002X", "张三"};
  const Person second{"乙", "11010519491231002X", "张三"};
  writePerson(root, first);
  // The second folder's card and portrait are written by hand, so its portrait bytes (`another`)
  // differ from the first folder's.
  writeFile(root / u8Path(second.folder) / u8Path(kIdName),
            jpegPicture(60, 40, "FAKE-ID:" + second.number + ":" + second.name + "\n"));
  const std::string another = jpegPicture(16, 16, "another portrait");
  writeFile(root / u8Path(second.folder) / u8Path(kPortraitName), another);

  const BatchSummary summary = run();
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_EQ(summary.failed, 1);
  const std::vector<std::string> cards = cardRows();
  // Which folder is met first depends on the run's order, so the test derives it: the first folder
  // met succeeds, and its portrait is the one copied to `sur` under the result name.
  const bool firstFirst = cards[0].find(kSeparator + "甲" + kSeparator) != std::string::npos;
  const std::string firstFolder = firstFirst ? "甲" : "乙";
  const std::string secondFolder = firstFirst ? "乙" : "甲";
  const std::string firstPortrait = firstFirst ? first.portrait() : another;
  ASSERT_EQ(recorder.lines.size(), 2u);
  EXPECT_EQ(recorder.lines[1], first.result() + " 处理失败：与前面的文件夹身份证号相同：" +
                                   firstFolder + inFolder(secondFolder));
  EXPECT_EQ(readFile(sur / u8Path(first.result() + ".jpg")), firstPortrait);
}

TEST_F(BatchService, CardPicturesAreNeverRewritten) {
  const Person wide{"宽", "11010519491231002X", "张三"};
  writePerson(root, wide, 5000);  // wider than the service takes: sent as a smaller copy
  const std::string card = readFile(root / u8Path(wide.folder) / u8Path(kIdName));
  server.setDefaultIdentity(wide.number, wide.name);  // the smaller copy loses the marker

  EXPECT_EQ(run().succeeded, 1);
  // The card picture's bytes are unchanged after the run, even though a smaller copy was sent.
  EXPECT_EQ(readFile(root / u8Path(wide.folder) / u8Path(kIdName)), card);
}

// Replies a service could give that must never name a file. Each is a whole reply of the
// card exchange; the run over one person renames nothing and logs the reason.
TEST_F(BatchService, ResultsThatFailTheChecksRenameNothing) {
  // `number` is raw JSON, so a case can send a JSON number as well as a string. The birth and sex
  // fields appear only when they are set.
  struct Reply {
    std::string number = R"("11010519491231002X")";  // as JSON
    std::string name = "张三";
    std::string status = "normal";
    std::string type = "1";
    std::string birth = {};  // the 出生 field's words; none when empty
    std::string sex = {};    // the 性别 field's words; none when empty
    std::string json() const {
      // With the defaults the reply is {"log_id": 1, "image_status": "normal",
      // "idcard_number_type": 1, "words_result": {"公民身份号码": {"words": "11010519491231002X"}, "姓名":
      // {"words": "张三"}}, "words_result_num": 3}.
      return R"({"log_id": 1, "image_status": ")" + status + R"(", "idcard_number_type": )" + type +
             R"(, "words_result": {"公民身份号码": {"words": )" + number +
             (birth.empty() ? "" : R"(}, "出生": {"words": ")" + birth + "\"") +
             (sex.empty() ? "" : R"(}, "性别": {"words": ")" + sex + "\"") +
             R"(}, "姓名": {"words": ")" + name + R"("}}, "words_result_num": 3})";
    }
  };
  // `what` labels the trace, and `reason` is the text the single log line must end with, before
  // the folder.
  struct Case {
    const char* what;
    Reply reply;
    const char* reason;
  } cases[] = {
      // Only a string is the words of a field: a JSON number is no number of a card.
      {"a huge number", {.number = "1.5e+300"}, "未识别到证件号码"},
      {"a number as a short text", {.number = R"("1.5e+300")"}, "身份证号不是18位"},
      {"a wrong check digit", {.number = R"("110105194912310021")"}, "身份证号校验位不符"},
      {"a birth date not yet come",
       {.number = R"("110105209912310016")"},
       "身份证号出生日期晚于今天"},
      {"a date that does not exist", {.number = R"("110105194902300018")"}, "身份证号出生日期无效"},
      {"an option for a name", {.name = "-rf"}, "姓名含有非文字字符"},
      {"spaces for a name", {.name = "   "}, "姓名为空"},
      {"a dot for a name", {.name = "."}, "姓名含有非文字字符"},
      {"the separator for a name", {.name = "-"}, "姓名含有非文字字符"},
      {"a name cut at an escaped zero",
       {.name = R"(张\u0000三)"},
       "识别结果含有空字符，可能被截断"},
      {"the back of the card", {.status = "reversed_side"}, "照片是身份证反面"},
      {"a status the service did not list", {.status = R"(odd\r\nstatus)"}, "身份证照片状态异常"},
      {"a number the service doubts", {.type = "3"}, "身份证号与出生日期不一致"},
      {"a birth field that disagrees", {.birth = "19500101"}, "出生日期与身份证号不符"},
      // 11010519491231002X is a woman's number (its 17th digit is even).
      {"a sex field that disagrees", {.sex = "男"}, "性别与身份证号不符"},
      {"a sex field that is no sex", {.sex = "女男"}, "性别与身份证号不符"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty root and an empty log, so results from earlier cases cannot
    // count.
    fs::remove_all(root);
    recorder.lines.clear();
    const Person person{"p", "11010519491231002X", "张三"};
    writePerson(root, person);
    // Each case gets its own canned service; the run is pointed at it through `baseUrl`, converted
    // with `gbk`.
    CannedService canned(R"({"access_token": "t", "expires_in": 60})", c.reply.json());
    options.service.baseUrl = gbk(canned.url());

    const BatchSummary summary = run();
    EXPECT_EQ(summary.failed, 1);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_TRUE(recorder.lines[0].ends_with(std::string("处理失败：") + c.reason + inFolder("p")))
        << recorder.lines[0];
    EXPECT_TRUE(untouched(person));
    // Exactly two entries, the card and the portrait, show that nothing was added or renamed in
    // the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / u8Path(person.folder)),
                            fs::directory_iterator()),
              2);
    // A failed person creates no copy folder.
    EXPECT_FALSE(fs::exists(sur));
  }
}

TEST_F(BatchService, ALowerCaseXIsTakenAsTheCheckCharacter) {
  // The card carries a lower-case x; the log line and the new file name use the upper-case X.
  const Person person{"p", "11010519491231002x", "张三"};
  writePerson(root, person);
  EXPECT_EQ(run().succeeded, 1);
  EXPECT_EQ(recorder.lines, std::vector<std::string>{"11010519491231002X-张三 处理成功"});
  // The portrait is renamed in place, inside its own folder `root/p`.
  EXPECT_EQ(readFile(root / "p" / u8Path("11010519491231002X-张三.jpg")), person.portrait());
}

TEST_F(BatchService, AReplyWithAnErrorStatusRenamesNothing) {
  const Person person{"p", "11010519491231002X", "张三"};
  writePerson(root, person);
  // The server answers with status 500 but still includes a result; the run must fail and not use
  // that result.
  server.control("idcard=status-with-result&reply_status=500");
  EXPECT_EQ(run().failed, 1);
  EXPECT_TRUE(untouched(person));
  EXPECT_FALSE(fs::exists(sur));
}

}  // namespace
}  // namespace idr::test
