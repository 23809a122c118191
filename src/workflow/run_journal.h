#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/text.h"

namespace idr {

// What one journal line records: one change a run made to one file.
enum class JournalAction {
  rename,  // folder/oldName became folder/newName; `sha256` is the file's content
  write,   // `path` was written with content `sha256`; what it held before is at `kept` (empty:
           // there was no file)
  remove,  // `path` (content `sha256`) was removed; its content is at `kept`
};

struct JournalEntry {
  std::string time;  // UTC, "2026-12-12T16:05:09Z"
  JournalAction action = JournalAction::rename;
  Text folder;   // the person's folder
  Text oldName;  // rename: the name before
  Text newName;  // rename: the name after
  Text path;     // write, remove: the whole path of the file (a copy, a shrunk card)
  std::string sha256;
  Text kept;  // a copy of what the change replaced or removed, in the journal's keep folder
};

// The journal of one run (or one undo) in the user's data folder: created with the first change,
// one line per change, each line on disk before record() returns, so the journal is complete
// after every person even when the program is killed. Files the run replaces are kept beside it
// (the keep folder), so an undo can put them back.
class RunJournal {
 public:
  enum class Kind { run, undo };
  // `dataFolder`: the user's data folder; the journal goes into its "journal" folder.
  RunJournal(const Text& dataFolder, Kind kind);

  // Makes the journal (and its folder) now, so a run can refuse to change a file it could not
  // undo; true when the journal is there.
  bool ready();
  bool record(JournalEntry entry);
  // A new, unused path in the keep folder for a copy of the file named `name`; empty when the
  // keep folder cannot be made.
  Text keepPath(const Text& name);

  const Text& path() const { return path_; }
  bool used() const { return used_; }

 private:
  Text dataFolder_;
  Text folder_;
  Text path_;
  Text keepFolder_;
  bool used_ = false;
  bool failed_ = false;
  int kept_ = 0;
};

// The folder that holds the journals under a data folder.
Text journalFolder(const Text& dataFolder);

// The newest journal (run or undo) under the data folder; empty when there is none.
Text lastJournal(const Text& dataFolder);

// The entries of a journal in the order they were made; nothing when it cannot be read or a
// line is not one this program writes.
std::optional<std::vector<JournalEntry>> readJournal(const Text& path);

// The current time as journal lines carry it.
std::string journalTime();

}  // namespace idr
