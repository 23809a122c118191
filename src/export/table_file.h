#pragma once

#include "export/table.h"
#include "export/table_format.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Why a table did not become a file.
enum class TableWriteFailure {
  none,
  unavailable,  // this build cannot write the format
  tooLarge,     // more rows than the format holds
  cannotWrite,  // the file (or its scratch space beside it) could not be written
  exists,       // a file appeared at the path, and it was not to be replaced
};

// Whether a file already at the table's path is replaced.
enum class ExistingTable { replace, keep };

struct TableWrite {
  TableWriteFailure failure = TableWriteFailure::none;
  Text reason;  // what failed, for a developer; the user reads the failure in the captions' words
  bool ok() const { return failure == TableWriteFailure::none; }
};

// A table's file content, or why there is none.
struct TableBytes {
  Bytes bytes;
  TableWrite write;
};

// Writes the table at `path` in `format`, atomically (the file appears whole or the old one
// stays) and readable by its owner alone, since a table may hold identity data. An existing
// file is replaced only with ExistingTable::replace (asking first is the caller's part); with
// `keep` the file is created in one step that fails when the name is taken, also by a file that
// appeared after the caller looked.
TableWrite writeTableFile(const Text& path, const Table& table, TableFormat format,
                          ExistingTable existing = ExistingTable::replace);

}  // namespace idr
