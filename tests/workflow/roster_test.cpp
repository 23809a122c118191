#include "workflow/roster.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_run_fixture.h"
#include "export/csv_table.h"
#include "text/encodings.h"
#include "workflow/roster_recorder.h"

namespace idr::test {
namespace {

// A row as the user reads it: every cell of the roster's table in UTF-8.
std::vector<std::string> cells(const Table& table, std::size_t row) {
  std::vector<std::string> out;
  for (const Text& cell : table.rows.at(row)) out.push_back(utf8(cell));
  return out;
}

// A path written with "/" in this platform's own form, as the run gives its paths.
std::string native(std::string path) {
  for (char& c : path)
    if (c == '/') c = kPathSeparator;
  return path;
}

CardField field(const char* label, const char* words) {
  return {*cardFieldOfLabel(textFromUtf8(label)), textFromUtf8(words)};
}

PersonReport report(PersonOutcome outcome, std::vector<CardField> fields) {
  PersonReport report;
  report.card = gbk(native("/data/人员/p1/身份证正面.jpg"));
  report.outcome = outcome;
  report.fields = std::move(fields);
  for (const CardField& f : report.fields) {
    if (f.kind == CardFieldKind::number) report.number = f.words;
    if (f.kind == CardFieldKind::name) report.name = f.words;
  }
  if (outcome != PersonOutcome::failed)
    report.newPath = gbk(native("/data/人员/p1/")) + report.number + "-" + report.name + ".jpg";
  return report;
}

std::vector<std::string> rowOf(const RosterPerson& person) {
  Roster roster;
  roster.runFolder = gbk(native("/data/人员"));
  roster.persons = {person};
  std::vector<std::string> row = cells(rosterTable(roster), 0);
  return {row.begin() + 2, row.end()};  // from 姓名 on
}

using Row = std::vector<std::string>;

// The fields of each engine's reading and of each way a person can end.
TEST(RosterPerson, FieldsComeFromTheReadingAndWhatTheNumberHolds) {
  const std::vector<CardField> cloud = {field("住址", "北京市东城区景山前街4号"),
                                        field("公民身份号码", "11010519491231002X"),
                                        field("出生", "19491231"),
                                        field("姓名", "张三"),
                                        field("性别", "女"),
                                        field("民族", "汉")};
  // The offline engine reads the number and the name only.
  const std::vector<CardField> offline = {field("姓名", "李四"),
                                          field("公民身份号码", "110105198001010016")};

  EXPECT_EQ(rowOf(rosterPersonOf(report(PersonOutcome::renamed, cloud))),
            (Row{"张三", "女", "汉", "1949-12-31", "北京市东城区景山前街4号", "11010519491231002X",
                 "11010519491231002X-张三.jpg", "成功", ""}));
  EXPECT_EQ(rowOf(rosterPersonOf(report(PersonOutcome::renamed, offline))),
            (Row{"李四", "男", "", "1980-01-01", "", "110105198001010016",
                 "110105198001010016-李四.jpg", "成功", "未识别：民族、住址"}));
  EXPECT_EQ(rowOf(rosterPersonOf(report(PersonOutcome::planned, offline))),
            (Row{"李四", "男", "", "1980-01-01", "", "110105198001010016",
                 "110105198001010016-李四.jpg", "成功", "预览，尚未更改；未识别：民族、住址"}));

  // A failed person keeps what was read and holds up, and gets no new name; the sex the card
  // shows and the number it disagrees with stay out of their columns, in the reason.
  std::vector<CardField> disagreeing = cloud;
  disagreeing[4] = field("性别", "男");
  disagreeing[2] = field("出生", "1949年12月31日");
  PersonReport failed = report(PersonOutcome::failed, disagreeing);
  failed.reason = textFromUtf8("性别与身份证号不符");
  CardReading sexDisagrees;
  sexDisagrees.failure = ReadFailure::badReply;
  sexDisagrees.problem = ReadProblem::of(ReadProblemKind::sexDisagrees);
  failed.refusedFields = refusedFieldsOf(sexDisagrees);
  EXPECT_EQ(rowOf(rosterPersonOf(failed)),
            (Row{"张三", "", "汉", "1949-12-31", "北京市东城区景山前街4号", "", "", "失败",
                 "性别与身份证号不符（识别为：男、11010519491231002X）"}));

  // A name the user typed in: 人工确认 once the portrait is (or would be) renamed after it.
  for (const PersonOutcome outcome : {PersonOutcome::renamed, PersonOutcome::planned}) {
    PersonReport typed = report(outcome, offline);
    typed.nameSource = NameSource::user;
    EXPECT_EQ(rowOf(rosterPersonOf(typed))[7], "人工确认");
  }
  PersonReport typedButFailed = report(PersonOutcome::failed, offline);
  typedButFailed.nameSource = NameSource::user;
  EXPECT_EQ(rowOf(rosterPersonOf(typedButFailed))[7], "失败");

  PersonReport notAttempted = report(PersonOutcome::failed, {});
  notAttempted.attempt = PersonAttempt::notAttempted;
  notAttempted.reason = textFromUtf8("运行已停止");
  EXPECT_EQ(rowOf(rosterPersonOf(notAttempted)),
            (Row{"", "", "", "", "", "", "", "未处理", "运行已停止"}));
}

// A roster goes into payroll and insurance forms: a name or number the checks refused is never
// in its column, and what was read stays in the reason for the clerk to compare with the card.
TEST(RosterPerson, RefusedFieldsStayEmptyAndTheReasonKeepsWhatWasRead) {
  const struct {
    const char* what;
    ReadFailure failure;
    ReadProblem problem;
    const char* reason;
    Row row;  // 姓名 .. 公民身份号码, 结果, 原因
  } cases[] = {
      {"a name the engine is unsure of",
       ReadFailure::needsReview,
       ReadProblem::withWords(ReadProblemKind::nameUnsure, textFromUtf8("黄思家龚")),
       "姓名需人工确认：黄思家龚",
       {"", "男", "1994-10-16", "110108199410166912", "失败", "姓名需人工确认：黄思家龚"}},
      {"a name the checks refuse",
       ReadFailure::badReply,
       ReadProblem::of(ReadProblemKind::nameCheck),
       "姓名含有非文字字符",
       {"", "男", "1994-10-16", "110108199410166912", "失败",
        "姓名含有非文字字符（识别为：黄思家龚）"}},
      {"a number that fails its check",
       ReadFailure::badReply,
       ReadProblem::of(ReadProblemKind::numberCheck),
       "身份证号校验位不符",
       {"黄思家龚", "", "", "", "失败", "身份证号校验位不符（识别为：110108199410166912）"}},
      {"the back of a card",
       ReadFailure::notACard,
       ReadProblem::withWords(ReadProblemKind::imageStatus, Text("reversed_side")),
       "照片是身份证反面",
       {"", "", "", "", "失败", "照片是身份证反面（识别为：黄思家龚、110108199410166912）"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CardReading reading;
    reading.failure = c.failure;
    reading.problem = c.problem;
    PersonReport failed =
        report(PersonOutcome::failed,
               {field("姓名", "黄思家龚"), field("公民身份号码", "110108199410166912")});
    failed.reason = textFromUtf8(c.reason);
    failed.refusedFields = refusedFieldsOf(reading);
    const Row row = rowOf(rosterPersonOf(failed));
    EXPECT_EQ((Row{row[0], row[1], row[3], row[5], row[7], row[8]}), c.row);
  }
}

TEST(RosterTable, ColumnsInOrderFoldersUnderTheRunAndTheSheetNamedAfterIt) {
  Roster roster;
  roster.runFolder = gbk(native("/data/人员/"));
  RosterPerson inside;
  inside.folder = gbk(native("/data/人员/二班/p1"));
  RosterPerson outside;
  outside.folder = gbk(native("/elsewhere/p2"));
  roster.persons = {inside, outside};
  const Table table = rosterTable(roster);

  std::vector<std::string> headers;
  for (const TableColumn& column : table.columns) headers.push_back(utf8(column.header));
  EXPECT_EQ(headers, (Row{"序号", "文件夹", "姓名", "性别", "民族", "出生", "住址", "公民身份号码",
                          "新文件名", "结果", "原因"}));
  EXPECT_EQ(table.columns[0].kind, ColumnKind::count);
  EXPECT_EQ(table.columns[7].kind, ColumnKind::text);
  EXPECT_EQ(utf8(table.title), "人员");
  EXPECT_EQ(cells(table, 0)[0], "1");
  EXPECT_EQ(cells(table, 0)[1], native("二班/p1"));
  EXPECT_EQ(cells(table, 1)[0], "2");
  EXPECT_EQ(cells(table, 1)[1], native("/elsewhere/p2"));
}

// Without leave to replace, a roster file that appeared at the path after it was found free (during
// the run) is left as it is.
TEST(RosterFile, AFileThatAppearedIsNotReplacedWithoutLeave) {
  TempDir dir;
  const fs::path path = dir.path() / u8Path("名册.csv");
  Roster roster;
  roster.persons.resize(1);
  writeFile(path, "someone's own file");
  const TableWrite refused =
      writeRosterFile(textPath(path), roster, TableFormat::csv, ExistingTable::keep);
  EXPECT_EQ(refused.failure, TableWriteFailure::exists);
  EXPECT_EQ(readFile(path), "someone's own file");
  EXPECT_TRUE(
      writeRosterFile(textPath(path), roster, TableFormat::csv, ExistingTable::replace).ok());
  EXPECT_NE(readFile(path), "someone's own file");
  fs::remove(path);
  EXPECT_TRUE(writeRosterFile(textPath(path), roster, TableFormat::csv, ExistingTable::keep).ok());
  EXPECT_EQ(readFile(path), csvBytes(rosterTable(roster)).str());
}

class RosterOfARun : public BatchRun {};

// The recorder passes every report on and keeps one row per person in the run's order: a
// success, a failure the service gave and, after the run stopped, a person not attempted.
TEST_F(RosterOfARun, OneRowPerPersonInTheRunsOrder) {
  const std::vector<Person> people = {{"p1", "11010519491231002X", "张三"},
                                      {"p2", "110105198001010016", "李四"},
                                      {"p3", "110105198001010024", "王五"}};
  for (const Person& person : people) writePerson(root, person);
  options.parallelReads = 1;  // the quota runs out at the second card, whatever the timing
  server.setDailyQuota(1);

  RosterRecorder roster(recorder, textPath(root));
  rows = listedRows(textPath(root), options.suffix);
  CloudCardReader reader(options.service, options.keys);
  StopFlag stop;
  runBatchRenaming(rows, options, reader, roster, stop);
  ASSERT_FALSE(log().empty());  // the log still reached the run's observer

  const std::vector<std::string> cards = [&] {
    std::vector<std::string> found;
    for (const Text& row : rows) {
      if (utf8(row).ends_with(kSeparator + kIdName)) found.push_back(utf8(row));
    }
    return found;
  }();
  ASSERT_EQ(cards.size(), 3u);
  const Table table = rosterTable(roster.roster());
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(utf8(table.title), "人员");
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<std::string> row = cells(table, i);
    SCOPED_TRACE(cards[i]);
    EXPECT_EQ(row[0], std::to_string(i + 1));
    EXPECT_TRUE(cards[i].ends_with(kSeparator + row[1] + kSeparator + kIdName)) << row[1];
  }
  const Person& first = *std::find_if(people.begin(), people.end(), [&](const Person& p) {
    return cards[0].ends_with(kSeparator + p.folder + kSeparator + kIdName);
  });
  const bool male = (first.number[16] - '0') % 2 == 1;
  EXPECT_EQ(cells(table, 0),
            (Row{"1", first.folder, first.name, male ? "男" : "女", "汉",
                 first.number.substr(6, 4) + "-" + first.number.substr(10, 2) + "-" +
                     first.number.substr(12, 2),
                 "北京市东城区景山前街4号", first.number, first.result() + ".jpg", "成功", ""}));
  EXPECT_EQ(cells(table, 1)[9], "失败");
  EXPECT_FALSE(cells(table, 1)[10].empty());
  EXPECT_EQ(cells(table, 1)[8], "");
  EXPECT_EQ(cells(table, 2)[9], "未处理");
  EXPECT_EQ(cells(table, 2)[10], "账户的调用额度已用完，运行已停止");
}

}  // namespace
}  // namespace idr::test
