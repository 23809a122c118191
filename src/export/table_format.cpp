/*
 * Maps a suffix, case aside, to a format; the length checks refuse a bare ".csv" or ".xlsx".
 */
#include "export/table_format.h"

namespace idr {

std::optional<TableFormat> tableFormatOf(const Text& path) {
  const Text lower = path.toLower();
  if (lower.endsWith(".csv") && lower.length() > 4) return TableFormat::csv;
  if (lower.endsWith(".xlsx") && lower.length() > 5) return TableFormat::xlsx;
  return std::nullopt;
}

}  // namespace idr
