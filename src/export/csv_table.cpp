#include "export/csv_table.h"

#include <string>
#include <string_view>

#include "text/encodings.h"

namespace idr {

namespace {

// Would a spreadsheet program read the cell as a number, a date or a time? Digits first, then
// only what numbers and dates are written with; a final X keeps an identity number's form.
bool looksNumeric(std::string_view cell) {
  if (cell.empty() || cell.front() < '0' || cell.front() > '9') return false;
  for (const char c : cell) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && std::string_view(".,:/-+eEX%").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Characters that make a spreadsheet program start a formula (or, after trimming white space and
// line ends, reach one).
bool startsFormula(std::string_view cell) {
  return !cell.empty() &&
         std::string_view("=+-@\t\r\n").find(cell.front()) != std::string_view::npos;
}

void appendCell(std::string& out, std::string_view cell, ColumnKind kind) {
  std::string guarded;
  if (kind == ColumnKind::text && looksNumeric(cell)) {
    guarded = "\t";
  } else if (startsFormula(cell)) {
    guarded = "'";
  }
  guarded += cell;
  if (guarded.find_first_of(",\"\r\n") == std::string::npos) {
    out += guarded;
    return;
  }
  out += '"';
  for (const char c : guarded) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendLine(std::string& out, const std::vector<std::string>& cells,
                const std::vector<TableColumn>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    if (i < cells.size()) appendCell(out, cells[i], columns[i].kind);
  }
  out += "\r\n";
}

}  // namespace

Bytes csvBytes(const Table& table) {
  std::string out = "\xEF\xBB\xBF";
  std::vector<std::string> cells;
  for (const TableColumn& column : table.columns) cells.push_back(textToUtf8(column.header).str());
  // Headers are the program's own words: never numbers, never formulas.
  std::vector<TableColumn> headerColumns(table.columns.size());
  appendLine(out, cells, headerColumns);
  for (const std::vector<Text>& row : table.rows) {
    cells.clear();
    for (const Text& cell : row) cells.push_back(textToUtf8(cell).str());
    appendLine(out, cells, table.columns);
  }
  return Bytes(std::move(out));
}

}  // namespace idr
