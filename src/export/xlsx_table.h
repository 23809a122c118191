#pragma once

#include "export/table.h"
#include "export/table_file.h"
#include "text/text.h"

namespace idr {

// The table as an Excel workbook of one sheet named after table.title: a bold header row that
// stays in view (frozen), an autofilter over all rows, columns as wide as their longest cell
// (within limits), printed with its grid across the page, one page wide, the header on every
// page.
// Cells of text columns are strings, whatever they look like; cells of count
// columns are numbers. The library writes by file name, so the workbook is made in a private
// scratch folder in the folder of `destination`, read back and the folder removed.
TableBytes xlsxBytes(const Table& table, const Text& destination);

}  // namespace idr
