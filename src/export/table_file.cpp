/*
 * Turns a table into CSV or XLSX bytes and puts them at the path, either by creating a new file
 * that must not already exist or by replacing the file atomically.
 */
#include "export/table_file.h"

#include "export/csv_table.h"
#include "export/xlsx_table.h"
#include "platform/files.h"
#include "text/encodings.h"

namespace idr {

TableWrite writeTableFile(const Text& path, const Table& table, TableFormat format,
                          ExistingTable existing) {
  TableBytes content;
  switch (format) {
    case TableFormat::csv:
      content.bytes = csvBytes(table);
      break;
    case TableFormat::xlsx:
      content = xlsxBytes(table, path);
      break;
  }
  if (!content.write.ok()) return content.write;
  if (existing == ExistingTable::keep) {
    if (createPrivateFile(path, content.bytes)) return {};
    // When creation fails, a name that is now taken (even by a link) is reported as exists, and
    // anything else as cannotWrite.
    if (fileKind(path) != FileKind::missing || isLink(path))
      return {TableWriteFailure::exists, Text("a file appeared at the path")};
    return {TableWriteFailure::cannotWrite, Text("the file could not be created")};
  }
  if (!writePrivateFileAtomically(path, content.bytes))
    return {TableWriteFailure::cannotWrite, Text("the file could not be written in place")};
  return {};
}

}  // namespace idr
