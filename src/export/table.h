#pragma once

#include <vector>

#include "text/text.h"

namespace idr {

// How a spreadsheet program is to take a column's cells: as text always (identity numbers,
// dates, names; nothing turned into a number, a date or a formula), or as a count it may sort
// and sum.
enum class ColumnKind { text, count };

struct TableColumn {
  Text header;
  ColumnKind kind = ColumnKind::text;
};

// One sheet of named columns, rows in order, one cell per column. Texts in the internal code
// page; the writers convert them.
struct Table {
  Text title;  // the sheet's name, where the format has one
  std::vector<TableColumn> columns;
  std::vector<std::vector<Text>> rows;
};

}  // namespace idr
