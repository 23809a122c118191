#pragma once

// Reads back what the tests need of an XLSX file: the ZIP container (stored or deflated
// members) and the few parts of SpreadsheetML the roster uses. Small on purpose: it knows the
// forms libxlsxwriter writes, not every form Excel may read.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace idr::test {

// The members of a ZIP archive by name; nothing when the archive cannot be read.
std::optional<std::map<std::string, std::string>> unzipMembers(const std::string& archive);

struct SheetCell {
  std::string type;   // the t attribute: "s" (shared string), "str", "inlineStr", "" (number)
  std::string style;  // the s attribute; "" for the default style
  std::string value;  // the string itself (shared strings resolved) or the number as written
};

struct Workbook {
  std::vector<std::string> sheetNames;
  // The first sheet's cells by reference ("A1"), and the first sheet's XML for the rest.
  std::map<std::string, SheetCell> cells;
  std::string sheetXml;
  std::string stylesXml;
};

std::optional<Workbook> readWorkbook(const std::string& xlsx);

// The text between <tag ...> and </tag> of each element of that name, in order.
std::vector<std::string> elements(const std::string& xml, const std::string& tag);
// The value of attribute `name` in the first element that starts with `start` ("<pane").
std::string attributeOf(const std::string& xml, const std::string& start, const std::string& name);

}  // namespace idr::test
