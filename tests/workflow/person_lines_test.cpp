#include "workflow/person_lines.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "person_tree.h"
#include "utf8_text.h"
#include "workflow/picture_listing.h"

namespace idr::test {
namespace {

// A path under /人员 with the system's separator.
Text under(const std::string& relative) {
  return gbk(kSeparator + "人员" + kSeparator + relative);
}

TEST(PersonLines, AFailureNamesTheFolderUnderTheListedOneAndNeverStartsWithASeparator) {
  const ResultFormat idFirst{NameOrder::numberFirst, "-"};
  const ResultFormat nameFirst{NameOrder::nameFirst, "_"};
  const struct {
    std::string number, name;
    ResultFormat format;
    std::string card;    // under /人员
    std::string listed;  // "" for none
    std::string line;
  } cases[] = {
      // The name was refused: the number alone, no dangling separator.
      {"110108199410166912", "", idFirst, "甲/身份证正面.jpg", "/人员",
       "110108199410166912 处理失败：原因（文件夹：甲）"},
      {"", "张三", nameFirst, "a/b/身份证正面.jpg", "/人员", "张三 处理失败：原因（文件夹：a/b）"},
      {"11010519491231002X", "张三", nameFirst, "甲/身份证正面.jpg", "/人员",
       "张三_11010519491231002X 处理失败：原因（文件夹：甲）"},
      // Nothing read: the line starts with what happened.
      {"", "", idFirst, "甲/身份证正面.jpg", "/人员", "处理失败：原因（文件夹：甲）"},
      // A card in the listed folder itself, a folder listed with its separator, none listed.
      {"", "", idFirst, "身份证正面.jpg", "/人员", "处理失败：原因（文件夹：人员）"},
      {"", "", idFirst, "甲/身份证正面.jpg", "/人员/", "处理失败：原因（文件夹：甲）"},
      {"", "", idFirst, "甲/身份证正面.jpg", "", "处理失败：原因（文件夹：/人员/甲）"},
      // A folder that only begins like the listed one is not under it.
      {"", "", idFirst, "甲/身份证正面.jpg", "/人", "处理失败：原因（文件夹：/人员/甲）"},
  };
  for (const auto& c : cases) {
    PersonReport report;
    std::string card = c.card;
    std::replace(card.begin(), card.end(), '/', kSeparator[0]);
    report.card = under(card);
    report.number = Text(c.number);
    report.name = gbk(c.name);
    report.reason = gbk("原因");
    std::string listed = c.listed;
    std::replace(listed.begin(), listed.end(), '/', kSeparator[0]);
    std::string expected = c.line;
    std::replace(expected.begin(), expected.end(), '/', kSeparator[0]);
    EXPECT_EQ(utf8(personFailureLine(report, c.format, gbk(listed))), expected) << card;
  }
  // Line breaks from a service's words or a name never split the log's line.
  EXPECT_EQ(utf8(personFailureLine(Text(), gbk("甲\r\n乙"), under("x" + kSeparator + "c.jpg"),
                                   gbk(kSeparator + "人员"))),
            "处理失败：甲  乙（文件夹：x）");
  EXPECT_EQ(utf8(personNotAttemptedLine(gbk("运行已停止"), under("x" + kSeparator + "c.jpg"),
                                        gbk(kSeparator + "人员"))),
            "未处理：运行已停止（文件夹：x）");
}

TEST(PersonLines, TheSummarySaysCountsTimeCopiesAndUndoInOneLine) {
  BatchSummary run;
  run.persons = 50;
  run.succeeded = 40;
  run.failed = 10;
  run.elapsed = std::chrono::milliseconds(11'600);
  run.copyFolder = gbk("/tmp/副本");
  run.journal = Text("/j/20261213-run.log");
  EXPECT_EQ(
      utf8(runSummaryLine(run)),
      "共 50 人，已改名 40，失败 10，用时 12 秒；副本在 /tmp/副本；撤销：idcard-renamer undo");

  BatchSummary stopped = run;
  stopped.succeeded = 3;
  stopped.failed = 1;
  stopped.notAttempted = 46;
  stopped.stopped = true;
  stopped.stopReason = gbk("密钥不可用，运行已停止");
  stopped.elapsed = std::chrono::milliseconds(125'000);
  stopped.journal = Text();
  EXPECT_EQ(utf8(runSummaryLine(stopped)),
            "密钥不可用，运行已停止：共 50 人，已改名 3，失败 1，未处理 46，用时 2 分 5 秒；"
            "副本在 /tmp/副本");

  BatchSummary preview = run;
  preview.mode = RunMode::dryRun;
  preview.elapsed = std::chrono::milliseconds(3'725'000);
  EXPECT_EQ(utf8(runSummaryLine(preview)),
            "预览：共 50 人，可改名 40，无法改名 10，用时 1 小时 2 分；没有改动任何文件");

  // Nothing renamed: no copies to point at.
  BatchSummary none;
  none.persons = 2;
  none.failed = 2;
  none.copyFolder = gbk("/tmp/副本");
  EXPECT_EQ(utf8(runSummaryLine(none)), "共 2 人，已改名 0，失败 2，用时 0 秒");
}

TEST(PersonLines, NamesSortNaturally) {
  std::vector<std::string> names = {"person10",  "person2",  "person1", "a",  "person02b",
                                    "person02a", "person2a", "张三",    "10", "9"};
  std::sort(names.begin(), names.end(), naturallyBefore);
  // Equal numbers: the rest decides, then the shorter spelling of the number.
  EXPECT_EQ(names, (std::vector<std::string>{"9", "10", "a", "person1", "person2", "person2a",
                                             "person02a", "person02b", "person10", "张三"}));
}

}  // namespace
}  // namespace idr::test
