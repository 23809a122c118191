/*
 * Checks csvBytes, which turns a Table into the exact bytes of a CSV file, by comparing whole
 * outputs. Every expected output starts with kBom, then the column names as a header row, then one
 * line per row, each ending in CR LF. The title never appears. Text cells a spreadsheet would read
 * as a number or date get a leading tab, and cells starting with a formula sign get a leading
 * apostrophe. Cells holding a comma, quote or line break are wrapped in quotes with inner quotes
 * doubled. oneColumn lets each cell case be checked on its own.
 */
#include "export/csv_table.h"

#include <string>

#include <gtest/gtest.h>

#include "text/encodings.h"

namespace idr::test {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

// A one-column text table, so the expected output is always kBom, the header line, then this
// cell's line.
Table oneColumn(const std::string& utf8Cell) {
  Table table;
  table.columns = {{textFromUtf8("姓名"), ColumnKind::text}};
  table.rows = {{textFromUtf8(utf8Cell)}};
  return table;
}

TEST(CsvTable, AWholeFileByteForByte) {
  Table table;
  table.title = textFromUtf8("人员");
  table.columns = {{textFromUtf8("序号"), ColumnKind::count},
                   {textFromUtf8("姓名"), ColumnKind::text},
                   {textFromUtf8("出生"), ColumnKind::text},
                   {textFromUtf8("公民身份号码"), ColumnKind::text},
                   {textFromUtf8("原因"), ColumnKind::text}};
  table.rows = {
      {"1", textFromUtf8("张三"), "1949-12-31", "11010519491231002X", ""},
      {"2", textFromUtf8("李四"), "1980-01-01", "110105198001010016",
       textFromUtf8("未识别：民族、住址")},
      {"3", "=cmd|' /C calc'!A0", "", "", textFromUtf8("姓名含有\"非文字\"字符，\r\n第二行")},
  };
  // Row 3's second cell gets only an apostrophe: its pipe, quote mark and spaces need no quoting.
  // The last cell holds quotes and a CR LF, so it is quoted whole, with each inner quote doubled.
  const std::string expected =
      kBom +
      "序号,姓名,出生,公民身份号码,原因\r\n"
      "1,张三,\t1949-12-31,\t11010519491231002X,\r\n"
      "2,李四,\t1980-01-01,\t110105198001010016,未识别：民族、住址\r\n"
      "3,'=cmd|' /C calc'!A0,,,\"姓名含有\"\"非文字\"\"字符，\r\n第二行\"\r\n";
  EXPECT_EQ(csvBytes(table).str(), expected);
}

TEST(CsvTable, AHeaderAloneForNoRows) {
  Table table;
  table.columns = {{"a", ColumnKind::text}, {"b", ColumnKind::count}};
  // With no rows, only the header line is written after kBom.
  EXPECT_EQ(csvBytes(table).str(), kBom + "a,b\r\n");
}

// What a spreadsheet program would turn into a number, a date or a formula stays text; the rest
// is left exactly as read.
TEST(CsvTable, CellsKeepTheirTextAndStartNoFormula) {
  const struct {
    const char* cell;
    const char* line;  // the cell as written
  } cases[] = {
      {"张三", "张三"},
      {"11010519491231002X", "\t11010519491231002X"},  // not 1.10105E+17
      {"110105198001010016", "\t110105198001010016"},
      {"1949-12-31", "\t1949-12-31"},  // not a date serial
      {"3.5e7", "\t3.5e7"},
      {"0012", "\t0012"},  // leading zeros kept
      {"4号楼", "4号楼"},  // not a number anyway
      {"=1+1", "'=1+1"},
      {"+86 10 1234", "'+86 10 1234"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
      {"\t=1+1", "'\t=1+1"},
      {"\r=1+1", "\"'\r=1+1\""},
      {"\n=1+1", "\"'\n=1+1\""},
      {"\r\n@SUM(A1)", "\"'\r\n@SUM(A1)\""},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
  };
  // The apostrophe goes in front of any leading line break, and quoting is applied after it. For
  // example, "\r=1+1" becomes '\r=1+1, which is then quoted because it holds a CR.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(csvBytes(oneColumn(c.cell)).str(), kBom + "姓名\r\n" + c.line + "\r\n");
  }
}

TEST(CsvTable, CountsAreWrittenAsNumbersAndShortRowsAreFilled) {
  Table table;
  table.columns = {{"n", ColumnKind::count}, {"a", ColumnKind::text}, {"b", ColumnKind::text}};
  table.rows = {{"12", "x"}, {"-1"}};
  // A count cell "12" is written plain, but "-1" still starts with a formula sign and gets the
  // apostrophe. Short rows are padded with empty cells to the column count, so {"-1"} becomes '-1
  // followed by two commas.
  EXPECT_EQ(csvBytes(table).str(), kBom + "n,a,b\r\n12,x,\r\n'-1,,\r\n");
}

}  // namespace
}  // namespace idr::test
