#pragma once

#include "export/table.h"
#include "text/bytes.h"

namespace idr {

// The table as a CSV file for spreadsheet programs: UTF-8 after a byte-order mark (without it
// Excel reads the bytes in the local code page), CR LF after every line, a header line, then
// the rows. A cell is quoted when it holds a comma, a quote (doubled), CR or LF.
// Cells of text columns are kept as text: one that looks like a number or a date (an identity
// number, a birth date) gets a leading TAB, which spreadsheet programs keep as text instead of
// rounding the number to 15 digits; one that starts with = + - @, TAB or CR gets a leading
// apostrophe, so that no text read from a card becomes a formula.
Bytes csvBytes(const Table& table);

}  // namespace idr
