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
};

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
// file is replaced: asking first is the caller's part.
TableWrite writeTableFile(const Text& path, const Table& table, TableFormat format);

}  // namespace idr
