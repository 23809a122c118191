#include "export/xlsx_table.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <xlsxwriter.h>

#include "platform/files.h"
#include "platform/native_path.h"
#include "platform/scratch_folder.h"
#include "text/encodings.h"

namespace idr {

namespace {

// Excel holds no longer string in a cell; a longer one (from a hostile reply) is cut, not lost.
constexpr std::size_t kMaxCellBytes = 32767;
// Excel's limit for a sheet's name, in UTF-16 units.
constexpr int kMaxSheetNameUnits = 31;
// Column widths in Excel's units (a digit's width), with room for the autofilter's button.
constexpr double kMinColumnWidth = 6;
constexpr double kMaxColumnWidth = 60;
constexpr double kFilterButtonWidth = 3;

struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

std::size_t utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

std::string cellText(const Text& text) {
  std::string utf8 = textToUtf8(text).str();
  if (utf8.size() <= kMaxCellBytes) return utf8;
  std::size_t cut = kMaxCellBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  utf8.resize(cut);
  return utf8;
}

// Chinese characters take about two digits' width.
double displayWidth(std::string_view utf8) {
  double width = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      width += 1;
    } else if ((byte & 0xC0) != 0x80) {
      width += 2;
    }
  }
  return width;
}

// A name Excel accepts for a sheet: the characters it forbids become "_", at most 31 UTF-16
// units, no apostrophe at either end, not empty and not the name it reserves.
std::string sheetName(const Text& title) {
  const std::string utf8 = textToUtf8(title).str();
  std::string name;
  int units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = std::min(utf8Length(lead), utf8.size() - i);
    const int needed = length == 4 ? 2 : 1;
    if (units + needed > kMaxSheetNameUnits) break;
    const bool forbidden =
        lead < 0x20 || lead == 0x7F ||
        std::string_view("[]:*?/\\").find(static_cast<char>(lead)) != std::string_view::npos;
    name += forbidden ? std::string("_") : utf8.substr(i, length);
    units += needed;
    i += length;
  }
  while (!name.empty() && name.front() == '\'') name.erase(0, 1);
  while (!name.empty() && name.back() == '\'') name.pop_back();
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (name.empty() || lower == "history") name = "Sheet1";
  return name;
}

// A count as a number: digits only, few enough to be exact in a double.
std::optional<double> countOf(const std::string& cell) {
  if (cell.empty() || cell.size() > 15) return std::nullopt;
  for (const char c : cell) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return static_cast<double>(std::stoll(cell));
}

TableBytes failed(TableWriteFailure failure, const char* note) {
  return {{}, {failure, Text(note)}};
}

Text folderOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  if (cut > 1) return path.left(cut - 1);
  return cut == 1 ? pathSeparatorText() : Text(".");
}

}  // namespace

TableBytes xlsxBytes(const Table& table, const Text& destination) {
  if (table.rows.size() + 1 > LXW_ROW_MAX)
    return failed(TableWriteFailure::tooLarge, "more rows than a worksheet holds");
  const std::string folder = nativePath(folderOf(destination));
  if (folder.empty())
    return failed(TableWriteFailure::cannotWrite, "the folder name has no native form");
  const ScratchFolder scratch(folder);
  if (!scratch.valid())
    return failed(TableWriteFailure::cannotWrite, "no scratch folder beside the file");
  const std::string file = scratch.path() + kPathSeparator + "table.xlsx";
  // The library opens files by narrow name (on Windows in the ANSI code page).
  const std::optional<std::string> libraryFile = narrowLibraryPath(file);
  std::optional<std::string> libraryFolder = narrowLibraryPath(scratch.path());
  if (!libraryFile || !libraryFolder)
    return failed(TableWriteFailure::cannotWrite, "the folder name has no narrow form");
  // The library's own temporaries go into the private folder too, not into the shared one.
  lxw_workbook_options options{};
  options.constant_memory = LXW_FALSE;
  options.tmpdir = libraryFolder->data();
  options.use_zip64 = LXW_FALSE;
  Workbook workbook(workbook_new_opt(libraryFile->c_str(), &options));
  if (!workbook) return failed(TableWriteFailure::cannotWrite, "workbook_new_opt failed");

  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetName(table.title).c_str());
  if (!sheet) sheet = workbook_add_worksheet(workbook.get(), nullptr);
  lxw_format* header = workbook_add_format(workbook.get());
  if (!sheet || !header) return failed(TableWriteFailure::cannotWrite, "no worksheet or format");
  format_set_bold(header);

  const auto columns = static_cast<lxw_col_t>(table.columns.size());
  std::vector<double> widths(columns, 0);
  bool written = true;
  for (lxw_col_t c = 0; c < columns; ++c) {
    const std::string text = cellText(table.columns[c].header);
    widths[c] = displayWidth(text);
    written = written && worksheet_write_string(sheet, 0, c, text.c_str(), header) == LXW_NO_ERROR;
  }
  for (std::size_t r = 0; r < table.rows.size() && written; ++r) {
    const auto row = static_cast<lxw_row_t>(r + 1);
    const std::vector<Text>& cells = table.rows[r];
    for (lxw_col_t c = 0; c < columns && c < cells.size(); ++c) {
      const std::string text = cellText(cells[c]);
      widths[c] = std::max(widths[c], displayWidth(text));
      const std::optional<double> count =
          table.columns[c].kind == ColumnKind::count ? countOf(text) : std::nullopt;
      const lxw_error error = count ? worksheet_write_number(sheet, row, c, *count, nullptr)
                                    : worksheet_write_string(sheet, row, c, text.c_str(), nullptr);
      written = written && error == LXW_NO_ERROR;
    }
  }
  if (!written) return failed(TableWriteFailure::cannotWrite, "a cell could not be written");
  for (lxw_col_t c = 0; c < columns; ++c) {
    const double width =
        std::clamp(widths[c] + kFilterButtonWidth, kMinColumnWidth, kMaxColumnWidth);
    worksheet_set_column(sheet, c, c, width, nullptr);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  // Rosters get printed: across the page, one page wide, the header on every page, with the
  // grid that guides the eye along a row.
  worksheet_set_landscape(sheet);
  worksheet_gridlines(sheet, LXW_SHOW_ALL_GRIDLINES);
  worksheet_fit_to_pages(sheet, 1, 0);
  worksheet_repeat_rows(sheet, 0, 0);
  if (columns > 0)
    worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(table.rows.size()), columns - 1);

  if (workbook_close(workbook.release()) != LXW_NO_ERROR)
    return failed(TableWriteFailure::cannotWrite, "workbook_close failed");
  const std::optional<Text> workbookFile = textFromNativeName(file);
  TableBytes result;
  if (workbookFile) result.bytes = readWholeFile(*workbookFile);
  if (result.bytes.empty())
    return failed(TableWriteFailure::cannotWrite, "the workbook could not be read back");
  return result;
}

}  // namespace idr
