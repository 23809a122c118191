#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"

namespace idr {

// What one journal entry records: one change a run (or an undo) made to one file.
enum class JournalAction {
  rename,  // folder/oldName became folder/newName; `sha256` is the file's content
  write,   // `path` was written with content `sha256`; what it held before is at `kept` (empty:
           // there was no file) and had content `shaBefore`
  remove,  // `path` (content `sha256`) was removed; its content is at `kept`
};

struct JournalEntry {
  std::string time{};  // UTC, "2026-12-12T16:05:09Z"; filled in when recorded
  JournalAction action = JournalAction::rename;
  Text folder{};   // the person's folder, absolute, with its trailing separator
  Text oldName{};  // rename: the name before
  Text newName{};  // rename: the name after
  Text path{};     // write, remove: the absolute path of the file (a copy, a shrunk card)
  std::string sha256{};
  Text kept{};              // a copy of what the change replaced or removed, in a keep folder
  std::string shaBefore{};  // write: the content `kept` holds (empty: there was no file)
  int reverses = 0;         // an undo's entry: the number of the entry of the run it reverses
  int id = 0;               // the entry's number in its journal, from 1
  // Whether the change's end is on record. The line for a change is written before the change;
  // an entry whose end is missing may or may not have happened (the program was killed).
  enum class State { done, open, abandoned } state = State::done;
};

// A run changes files; an undo reverses a run; a redo reverses an undo, so the run's changes are
// made again.
enum class JournalKind { run, undo, redo };

// The clock a journal's time is taken from, in seconds since 1970 (UTC); empty: the system's.
// Tests give their own.
using JournalClock = std::function<std::int64_t()>;

// Journals larger than this are refused unread, and a journal never grows past it (the change
// that would take it there is not made): a run of ten thousand persons takes about 12 MiB.
inline constexpr std::int64_t kMaxJournalBytes = std::int64_t{32} << 20;

// The files a journal's changes may touch: an undo refuses any entry outside them.
struct JournalScope {
  Text root;                      // the folder that holds the run's person folders
  Text copyFolder;                // where the run copied renamed portraits
  std::vector<Text> keepFolders;  // where kept originals lie (the journal's own first)
  Text undoes;                    // an undo's journal: the journal it reverses
};

// A journal as read back, each line checked on its own.
struct JournalContents {
  // 1: the first format (relative paths, no check); 2: checked, without a sequence; 3: this one
  int version = 0;
  JournalKind kind = JournalKind::run;
  std::string time;  // when the journal began (by the clock of the machine then)
  // Its place among the journals of the data folder: later journals have higher numbers, whatever
  // the clock said (0: a journal of the second format, which had none).
  std::uint64_t sequence = 0;
  JournalScope scope;
  std::vector<JournalEntry> entries;
  bool complete = false;          // the run or undo came to its end
  std::vector<int> damagedLines;  // lines cut short or failing their check: not acted on
};

enum class JournalProblem {
  none,
  missing,       // no such file, or it cannot be read
  notAJournal,   // not a journal of this program
  notAuthentic,  // the journal's check fails: this user's program did not write it
  noKey,         // the key that checks journals is gone (the header is read, not believed)
  firstFormat,   // the first format (no check), read only when the user asks for it
  tooLarge,      // larger than kMaxJournalBytes: not read
};

// Whether a journal of the first format, which carries no check, is read.
enum class FirstFormatJournals { refuse, read };

struct JournalRead {
  JournalProblem problem = JournalProblem::none;
  JournalContents contents;
};

// The journal of one run (or one undo) in the user's data folder. The line for a change is on
// disk before the change is made (begin) and its end after (finish), so a journal is complete
// whenever the program is killed. No file is made until the first change. Every line carries an
// HMAC-SHA-256 under a key of this user's, so an undo carries out only what this user's program
// wrote. Files the run replaces are kept in the journal's keep folder, so an undo can put them
// back.
class RunJournal {
 public:
  using Kind = JournalKind;
  // `dataFolder`: the user's data folder; the journal goes into its "journal" folder.
  RunJournal(const Text& dataFolder, Kind kind, JournalClock clock = {});
  // Goes on with the journal at `path` (an undo that was interrupted): new entries are appended
  // after `contents`, numbered on.
  RunJournal(const Text& dataFolder, const Text& path, const JournalContents& contents);

  // The files this journal's changes may touch; set before the first change.
  void setScope(JournalScope scope);
  void setCopyFolder(const Text& copyFolder);
  const JournalScope& scope() const { return scope_; }

  // True when changes can be recorded (the journal's folder and key are there), so a run can
  // refuse to change a file it could not undo. Makes no journal file.
  bool ready();
  // Records a change about to be made; its number, or 0 when it is not on record (then the
  // change must not be made).
  int begin(JournalEntry entry);
  // The change numbered `id` was made (finish) or was not (abandon).
  bool finish(int id);
  bool abandon(int id);
  // The run or undo came to its end (only written to a journal in use).
  bool close();
  // A new, unused path in the keep folder for a copy of the file named `name`; empty when the
  // keep folder cannot be made.
  Text keepPath(const Text& name);

  const Text& path() const { return path_; }
  bool used() const { return used_; }
  // ready() failed because the journals' key is gone while journals signed with it remain: a new
  // key would leave those runs for ever unchecked, so none is made.
  bool keyMissing() const { return keyMissing_; }

 private:
  bool append(const std::string& payload);

  Text dataFolder_;
  Text folder_;
  Text path_;
  Kind kind_ = Kind::run;
  JournalScope scope_;
  std::string key_;
  std::string nonce_;
  std::string time_;
  JournalClock clock_;
  std::uint64_t sequence_ = 0;
  std::int64_t bytes_ = 0;  // the journal's size so far
  bool keyMissing_ = false;
  bool used_ = false;
  bool failed_ = false;
  bool tornTail_ = false;  // the last append failed: the next begins on a line of its own
  int lastId_ = 0;
  int kept_ = 0;
};

// The folder that holds the journals under a data folder.
Text journalFolder(const Text& dataFolder);

// The key file that checks the journals under a data folder.
Text journalKeyPath(const Text& dataFolder);

// Reads a journal and checks every line. A journal of the first format is read only when
// `firstFormat` says so, and then only in the user's own journal folder. Without the key, the
// header is read unchecked (for listing) and the problem is noKey.
JournalRead readJournal(const Text& path, const Text& dataFolder,
                        FirstFormatJournals firstFormat = FirstFormatJournals::refuse);

// The person folder whose portrait an earlier run copied to `copyPath` with content `sha256`,
// from the journals in the data folder; empty when none did.
Text folderThatCopied(const Text& dataFolder, const Text& copyPath, const std::string& sha256);

// A time as journal lines carry it ("2026-12-12T16:05:09Z"), and back (nothing when the text is
// not one).
std::string journalTime(std::int64_t secondsSince1970);
std::optional<std::int64_t> journalSeconds(const std::string& time);

// The current time as journal lines carry it.
std::string journalTime();

// Every journal file (by its name) in the data folder's journal folder, in no order.
std::vector<Text> journalFiles(const Text& dataFolder);

// The highest sequence any journal in the data folder carries (0 when none does).
std::uint64_t highestJournalSequence(const Text& dataFolder);

}  // namespace idr
