#include "export/xlsx_table.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "export/table_file.h"
#include "person_tree.h"
#include "temp_dir.h"
#include "text/encodings.h"
#include "xlsx_reader.h"

namespace idr::test {
namespace {

Table roster() {
  Table table;
  table.title = textFromUtf8("人员");
  table.columns = {{textFromUtf8("序号"), ColumnKind::count},
                   {textFromUtf8("姓名"), ColumnKind::text},
                   {textFromUtf8("出生"), ColumnKind::text},
                   {textFromUtf8("住址"), ColumnKind::text},
                   {textFromUtf8("公民身份号码"), ColumnKind::text}};
  table.rows = {
      {"1", textFromUtf8("张三"), "1949-12-31", textFromUtf8("北京市东城区景山前街4号"),
       "11010519491231002X"},
      {"2", "=1+1", "1980-01-01", "", "110105198001010016"},
  };
  return table;
}

std::optional<Workbook> written(const Table& table, const TempDir& dir) {
  // A folder with a Chinese name: the library opens its files by narrow name, which on Windows
  // must still reach this folder.
  const fs::path path = dir.path() / u8Path("人员名册") / u8Path("名册.xlsx");
  fs::create_directories(path.parent_path());
  const TableWrite write = writeTableFile(textPath(path), table, TableFormat::xlsx);
  EXPECT_TRUE(write.ok()) << utf8(write.reason);
  return readWorkbook(readFile(path));
}

TEST(XlsxTable, ReadsBackWithHeadersValuesOrderAndNumbersAsText) {
  TempDir dir;
  const std::optional<Workbook> book = written(roster(), dir);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->sheetNames, std::vector<std::string>{"人员"});

  const char* expected[3][5] = {
      {"序号", "姓名", "出生", "住址", "公民身份号码"},
      {"1", "张三", "1949-12-31", "北京市东城区景山前街4号", "11010519491231002X"},
      {"2", "=1+1", "1980-01-01", nullptr, "110105198001010016"},
  };
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 5; ++column) {
      const std::string ref =
          std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
      SCOPED_TRACE(ref);
      const auto cell = book->cells.find(ref);
      if (!expected[row][column]) {
        // An empty text is an empty cell, never a zero.
        EXPECT_TRUE(cell == book->cells.end() || cell->second.value.empty());
        continue;
      }
      ASSERT_NE(cell, book->cells.end());
      EXPECT_EQ(cell->second.value, expected[row][column]);
      // Every text is a string (a number would lose the last digits, a date would change and
      // text would become a formula); only the count is a number.
      const bool count = column == 0 && row > 0;
      EXPECT_EQ(cell->second.type, count ? "" : "s");
    }
  }
  EXPECT_EQ(book->sheetXml.find("<f>"), std::string::npos);  // no formula anywhere
}

TEST(XlsxTable, TheHeaderIsBoldFrozenAndFilteredColumnsFitAndPagesAreWide) {
  TempDir dir;
  const std::optional<Workbook> book = written(roster(), dir);
  ASSERT_TRUE(book);
  // The header's style is the bold one; the rows keep the default style.
  const std::string headerStyle = book->cells.at("A1").style;
  ASSERT_FALSE(headerStyle.empty());
  const std::string xfs = elements(book->stylesXml, "cellXfs").at(0);
  std::vector<std::size_t> xfAt;
  for (std::size_t at = xfs.find("<xf "); at != std::string::npos; at = xfs.find("<xf ", at + 1))
    xfAt.push_back(at);
  ASSERT_LT(std::stoul(headerStyle), xfAt.size());
  const std::string fontId =
      attributeOf(xfs.substr(xfAt[std::stoul(headerStyle)]), "<xf ", "fontId");
  const std::vector<std::string> fonts = elements(book->stylesXml, "font");
  ASSERT_LT(std::stoul(fontId), fonts.size());
  EXPECT_NE(fonts[std::stoul(fontId)].find("<b/>"), std::string::npos);
  EXPECT_TRUE(book->cells.at("B2").style.empty());

  EXPECT_EQ(attributeOf(book->sheetXml, "<pane", "state"), "frozen");
  EXPECT_EQ(attributeOf(book->sheetXml, "<pane", "ySplit"), "1");
  EXPECT_EQ(attributeOf(book->sheetXml, "<autoFilter", "ref"), "A1:E3");
  EXPECT_EQ(attributeOf(book->sheetXml, "<pageSetup", "orientation"), "landscape");
  EXPECT_EQ(attributeOf(book->sheetXml, "<pageSetUpPr", "fitToPage"), "1");
  EXPECT_EQ(attributeOf(book->sheetXml, "<printOptions", "gridLines"), "1");

  // The address column is wider than the name column, each wide enough for its longest text.
  std::vector<double> widths;
  for (std::size_t col = book->sheetXml.find("<col "); col != std::string::npos;
       col = book->sheetXml.find("<col ", col + 1))
    widths.push_back(std::stod(attributeOf(book->sheetXml.substr(col), "<col ", "width")));
  ASSERT_EQ(widths.size(), 5u);
  EXPECT_GE(widths[3], 2.0 * 11 + 1);  // 11 Chinese characters and a digit
  EXPECT_GE(widths[4], 18.0);
  EXPECT_LT(widths[1], widths[3]);
}

// The sheet is named after the run's folder, within what Excel accepts.
TEST(XlsxTable, TheSheetNameIsOneExcelAccepts) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"人员", "人员"},
      {"2024[1]:a*b?c/d\\e", "2024_1__a_b_c_d_e"},
      {"'quoted'", "quoted"},
      {"", "Sheet1"},
      {"History", "Sheet1"},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三",
       "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    Table table = roster();
    table.title = textFromUtf8(c.title);
    const std::optional<Workbook> book = written(table, dir);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheetNames, std::vector<std::string>{c.name});
  }
}

// A reply may hold a text longer than a cell takes: it is cut, the roster still written.
TEST(XlsxTable, AnOverlongCellIsCutAtACharacter) {
  TempDir dir;
  Table table = roster();
  std::string address;
  for (int i = 0; i < 20000; ++i) address += "街";
  table.rows[0][3] = textFromUtf8(address);
  const std::optional<Workbook> book = written(table, dir);
  ASSERT_TRUE(book);
  const std::string& cell = book->cells.at("D2").value;
  EXPECT_LE(cell.size(), 32767u);
  EXPECT_GT(cell.size(), 32000u);
  EXPECT_EQ(cell.size() % 3, 0u);  // whole characters only
}

}  // namespace
}  // namespace idr::test
