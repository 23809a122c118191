/*
 * Records each file change of a run, undo or redo in an append-only journal, and reads journals
 * back. A RunJournal writes nothing until begin(). ready() makes the private folders, loads or
 * makes the user's key, draws a nonce and takes the next sequence. The first begin() then writes
 * the format line, the header and the first change in one append. Later lines mark a change's
 * start (B), its end (D or X) and the journal's end (C), each ending in a tab and an HMAC-SHA256
 * tag over nonce and payload. readJournal picks the format from the first line and checks every
 * tag when the key exists.
 */
#include "workflow/run_journal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <string_view>

#include <unistd.h>

#include "platform/content_hash.h"
#include "platform/directory_search.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/folder_tree.h"
#include "platform/native_path.h"
#include "text/encodings.h"

namespace idr {

namespace {

constexpr std::string_view kHeaderV1 = "# idcard-renamer journal 1";
constexpr std::string_view kHeaderV2 = "# idcard-renamer journal 2";
constexpr std::string_view kHeaderV3 = "# idcard-renamer journal 3";
// Counter file in the journal folder that ready() advances to give each new journal its sequence.
constexpr std::string_view kSequenceName = "sequence";
constexpr std::string_view kSuffix = ".journal";
// The key file sits in the data folder itself, beside the journal folder rather than in it.
constexpr std::string_view kKeyName = "journal.key";
// journalKey refuses a key file of any other size and never replaces it.
constexpr std::size_t kKeySize = 32;
// An HMAC-SHA256 is 32 bytes, so its lowercase hex form is 64 characters; a line whose last field
// has another length fails the check.
constexpr std::size_t kTagSize = 64;

const char* actionWord(JournalAction action) {
  switch (action) {
    case JournalAction::rename:
      return "rename";
    case JournalAction::write:
      return "write";
    case JournalAction::remove:
      return "remove";
  }
  return "";
}

std::optional<JournalAction> actionOf(std::string_view word) {
  for (JournalAction action : {JournalAction::rename, JournalAction::write, JournalAction::remove})
    if (word == actionWord(action)) return action;
  return std::nullopt;
}

// Fields are UTF-8 with tabs, line ends, other control bytes and "%" percent-escaped, so one
// line is one entry whatever a name holds.
std::string escapedBytes(std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    const auto b = static_cast<unsigned char>(c);
    // Example: a tab becomes "%09" and "%" itself becomes "%25"; bytes from 0x80 up pass
    // unchanged, so multi-byte UTF-8 names stay readable.
    if (b < 0x20 || b == 0x7F || b == '%') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Text without an exact UTF-8 form falls back to textToUtf8's conversion, so a field is always
// produced.
std::string escaped(const Text& text) {
  const std::optional<std::string> utf8 = textToUtf8Exactly(text);
  return escapedBytes(utf8 ? *utf8 : std::move(textToUtf8(text)).str());
}

std::optional<std::string> unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // A "%" needs two characters after it: a field ending in "%4" fails because i + 2 reaches the
    // size.
    if (i + 2 >= field.size()) return std::nullopt;
    const std::string hex(field.substr(i + 1, 2));
    // Only uppercase hex digits pass, as escapedBytes writes them; "%0a" fails the line.
    if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
    out += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 2;
  }
  return out;
}

std::optional<Text> textField(std::string_view field) {
  const std::optional<std::string> utf8 = unescaped(field);
  if (!utf8) return std::nullopt;
  return utf8ToTextExactly(*utf8);
}

// Always returns at least one field: an empty line gives one empty field, and two tabs in a row
// give an empty field between them, so callers may read fields[0] without a size check.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  while (true) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  return fields;
}

std::optional<Text> optionalText(std::string_view field) {
  return field.empty() ? std::optional<Text>(Text()) : textField(field);
}

std::optional<int> number(std::string_view field) {
  // Nine digits at most keep the value below 10^9, inside int; signs and spaces are refused.
  if (field.empty() || field.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Lowercase only, as hexOf writes; an empty field passes, so a change may carry no hash.
bool isHex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The first format: time, action, folder, old name, new name, path, content, kept.
std::optional<JournalEntry> entryOfV1(std::string_view line) {
  const std::vector<std::string_view> fields = split(line);
  if (fields.size() != 8) return std::nullopt;
  // This format stores no id: readLinesV1 numbers entries by their place among readable lines.
  JournalEntry e;
  const std::optional<JournalAction> action = actionOf(fields[1]);
  const std::optional<std::string> time = unescaped(fields[0]);
  const std::optional<std::string> sha = unescaped(fields[6]);
  std::optional<Text> texts[5];
  const std::size_t textIndexes[5] = {2, 3, 4, 5, 7};
  for (int i = 0; i < 5; ++i) {
    texts[i] = optionalText(fields[textIndexes[i]]);
    if (!texts[i]) return std::nullopt;
  }
  if (!action || !time || !sha) return std::nullopt;
  e.time = *time;
  e.action = *action;
  e.folder = *texts[0];
  e.oldName = *texts[1];
  e.newName = *texts[2];
  e.path = *texts[3];
  e.sha256 = *sha;
  e.kept = *texts[4];
  return e;
}

// "B", id, time, action, folder, old name, new name, path, content, kept, content before,
// reversed entry.
std::string beginPayload(const JournalEntry& e) {
  // Twelve fields in all, the count beginEntry requires: four here and eight in the loop below.
  std::string line =
      "B\t" + std::to_string(e.id) + "\t" + escapedBytes(e.time) + "\t" + actionWord(e.action);
  for (const std::string& field : {escaped(e.folder), escaped(e.oldName), escaped(e.newName),
                                   escaped(e.path), escapedBytes(e.sha256), escaped(e.kept),
                                   escapedBytes(e.shaBefore), std::to_string(e.reverses)}) {
    line += '\t';
    line += field;
  }
  return line;
}

// Besides the field count, the id and reversed entry must be plain numbers of up to nine digits
// and both hash fields lowercase hex.
std::optional<JournalEntry> beginEntry(const std::vector<std::string_view>& fields) {
  if (fields.size() != 12) return std::nullopt;
  JournalEntry e;
  const std::optional<int> id = number(fields[1]);
  const std::optional<std::string> time = unescaped(fields[2]);
  const std::optional<JournalAction> action = actionOf(fields[3]);
  const std::optional<Text> folder = optionalText(fields[4]);
  const std::optional<Text> oldName = optionalText(fields[5]);
  const std::optional<Text> newName = optionalText(fields[6]);
  const std::optional<Text> path = optionalText(fields[7]);
  const std::optional<Text> kept = optionalText(fields[9]);
  const std::optional<int> reverses = number(fields[11]);
  // Id 0 is refused because begin() returns 0 for a change that was not recorded.
  if (!id || *id == 0 || !time || !action || !folder || !oldName || !newName || !path || !kept ||
      !reverses || !isHex(fields[8]) || !isHex(fields[10]))
    return std::nullopt;
  e.id = *id;
  e.time = *time;
  e.action = *action;
  e.folder = *folder;
  e.oldName = *oldName;
  e.newName = *newName;
  e.path = *path;
  e.sha256 = std::string(fields[8]);
  e.kept = *kept;
  e.shaBefore = std::string(fields[10]);
  e.reverses = *reverses;
  // A change stays open until a later D or X line with its id is read.
  e.state = JournalEntry::State::open;
  return e;
}

const char* kindWord(JournalKind kind) {
  switch (kind) {
    case JournalKind::run:
      return "run";
    case JournalKind::undo:
      return "undo";
    case JournalKind::redo:
      return "redo";
  }
  return "";
}

// "H", nonce, kind, time, sequence, root, copy folder, journal undone, keep folders...
std::string headerPayload(const std::string& nonce, JournalKind kind, const std::string& time,
                          std::uint64_t sequence, const JournalScope& scope) {
  // Eight fixed fields, then one per keep folder; readHeader requires at least one keep folder.
  std::string line = "H\t" + nonce + "\t" + kindWord(kind) + "\t" + escapedBytes(time) + "\t" +
                     std::to_string(sequence);
  for (const Text& field : {scope.root, scope.copyFolder, scope.undoes})
    line += "\t" + escaped(field);
  for (const Text& keep : scope.keepFolders) line += "\t" + escaped(keep);
  return line;
}

std::optional<std::uint64_t> sequenceField(std::string_view field) {
  // Up to 19 digits, which stays below 2^64 (about 1.8 × 10^19), so the value cannot wrap.
  if (field.empty() || field.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The second format's header lacks the sequence (after the time).
bool readHeader(const std::vector<std::string_view>& fields, int version,
                JournalContents& contents) {
  // In the third format the sequence sits at index 4, so root, copy folder, undone journal and
  // keep folders move one place right: root is fields[5] instead of fields[4].
  const std::size_t at = version >= 3 ? 1 : 0;  // fields after the time are this much later
  // The size 8 + at covers the fixed fields plus one keep folder.
  if (fields.size() < 8 + at || fields[0] != "H") return false;
  if (fields[2] == "run") {
    contents.kind = JournalKind::run;
  } else if (fields[2] == "undo") {
    contents.kind = JournalKind::undo;
  } else if (fields[2] == "redo" && version >= 3) {
    contents.kind = JournalKind::redo;
  } else {
    return false;
  }
  const std::optional<std::string> time = unescaped(fields[3]);
  const std::optional<std::uint64_t> sequence =
      version >= 3 ? sequenceField(fields[4]) : std::optional<std::uint64_t>(0);
  const std::optional<Text> root = optionalText(fields[4 + at]);
  const std::optional<Text> copy = optionalText(fields[5 + at]);
  const std::optional<Text> undoes = optionalText(fields[6 + at]);
  if (!time || !sequence || !root || !copy || !undoes) return false;
  contents.time = *time;
  contents.sequence = *sequence;
  contents.scope.root = *root;
  contents.scope.copyFolder = *copy;
  contents.scope.undoes = *undoes;
  for (std::size_t i = 7 + at; i < fields.size(); ++i) {
    const std::optional<Text> keep = textField(fields[i]);
    if (!keep || keep->empty()) return false;
    contents.scope.keepFolders.push_back(*keep);
  }
  return true;
}

// Lowercase, two characters per byte: 16 random bytes give the 32-character nonce ready() expects.
std::string hexOf(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// The check of one line: bound to the journal (its nonce) and to the user (the key).
std::string tagOf(const std::string& key, std::string_view nonce, std::string_view payload) {
  // Signs the nonce, a newline, then the payload; readers split the tag off as the text after the
  // line's last tab.
  std::string message(nonce);
  message += '\n';
  message += payload;
  return hmacSha256Hex(key, message);
}

Text keyPath(const Text& dataFolder) {
  return journalKeyPath(dataFolder);
}

bool hasHeader(std::string_view text, std::string_view header) {
  // Only a whole first line counts: the header followed by more text on the same line does not
  // match.
  return text.starts_with(std::string(header) + "\n") ||
         text.starts_with(std::string(header) + "\r\n");
}

// Whether any journal in the data folder carries a check (the second format or later): then its
// key must not be replaced, or those runs could never be undone.
bool signedJournalsExist(const Text& dataFolder) {
  for (const Text& path : journalFiles(dataFolder)) {
    const Bytes start = readFileStart(path, 64);
    if (hasHeader(start.view(), kHeaderV2) || hasHeader(start.view(), kHeaderV3)) return true;
  }
  return false;
}

// The user's journal key; made (readable by the user alone) when `create` and there is none, as
// long as no journal signed with a lost key is there.
std::optional<std::string> journalKey(const Text& dataFolder, bool create,
                                      bool* lostWithJournals = nullptr) {
  // A second pass rereads the file after creating it, so the key returned is the one on disk,
  // whichever process wrote it; a file still missing after both passes gives nullopt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const PrivateFile file = readPrivateFile(keyPath(dataFolder));
    if (file.state == PrivateFileState::read) {
      if (file.content.size() != kKeySize) return std::nullopt;
      return std::string(file.content.view());
    }
    // An unreadable key file, or a missing one when create is false, gives nullopt.
    if (file.state != PrivateFileState::missing || !create) return std::nullopt;
    if (signedJournalsExist(dataFolder)) {
      if (lostWithJournals != nullptr) *lostWithJournals = true;
      return std::nullopt;
    }
    const std::string key = randomBytes(kKeySize);
    // Another process may make it at the same moment: then its key is read.
    if (key.size() != kKeySize) return std::nullopt;
    // Its result is not checked here: the next pass reads whatever file is now there.
    createPrivateFile(keyPath(dataFolder), Bytes(key));
  }
  return std::nullopt;
}

std::tm utcOf(std::time_t seconds) {
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  return utc;
}

// A name that sorts by time: "20261212T160509.123Z-<pid>-<n>".
std::string stamp() {
  // Shared by every journal of this process; with the pid it keeps names made in the same
  // millisecond apart.
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm utc = utcOf(seconds);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%S", &utc);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", buffer, static_cast<int>(millis));
  return std::string(withMillis) + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1));
}

bool sameFolder(const Text& a, const Text& b) {
  const std::optional<Text> first = canonicalFolder(a);
  const std::optional<Text> second = canonicalFolder(b);
  return first && second && *first == *second;
}

Text folderOfPath(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  // When findLast gives a place above 1, the part before the separator is the folder; otherwise
  // the separator alone stands for it.
  return cut > 1 ? path.left(cut - 1) : pathSeparatorText();
}

void readLinesV1(std::string_view text, JournalContents& contents) {
  // Skips the format line; readJournal has already matched it, so a newline is present.
  std::size_t from = text.find('\n') + 1;
  int lineNumber = 1;
  while (from < text.size()) {
    ++lineNumber;
    std::size_t end = text.find('\n', from);
    // A last line with no newline may have been cut during a write, so it is counted damaged even
    // if it parses.
    const bool cut = end == std::string_view::npos;
    if (cut) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    from = end + 1;
    if (line.empty()) continue;
    const std::optional<JournalEntry> entry = cut ? std::nullopt : entryOfV1(line);
    if (!entry) {
      contents.damagedLines.push_back(lineNumber);
      continue;
    }
    contents.entries.push_back(*entry);
    // Ids follow the order of readable entries: the first good line gets 1, the next 2, and so on.
    contents.entries.back().id = static_cast<int>(contents.entries.size());
  }
  contents.complete = true;
}

JournalProblem readLinesV2(std::string_view text, const Text& dataFolder,
                           JournalContents& contents) {
  const int version = contents.version;
  std::vector<std::string_view> lines;
  std::vector<bool> whole;
  std::size_t from = text.find('\n') + 1;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    // whole[i] records whether line i ended in a newline; a cut last line is never trusted.
    whole.push_back(end != std::string_view::npos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    // A journal copied through a program that writes CR LF still reads.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  if (lines.empty() || !whole[0]) return JournalProblem::notAJournal;
  // Read with create false, so reading a journal never makes a key.
  const std::optional<std::string> key = journalKey(dataFolder, false);

  // Splits a line into its payload and checks its tag against the journal's nonce. Without the
  // key the lines are read unchecked, to be listed, never acted on.
  std::string nonce;
  auto checked = [&](std::string_view line) -> std::optional<std::string_view> {
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos || line.size() - tab - 1 != kTagSize) return std::nullopt;
    const std::string_view payload = line.substr(0, tab);
    if (key && tagOf(*key, nonce, payload) != line.substr(tab + 1)) return std::nullopt;
    return payload;
  };

  const std::vector<std::string_view> headerFields = split(lines[0]);
  // The nonce is taken from the unchecked header first because checked() reads it by reference to
  // check the header's own tag.
  if (headerFields.size() < 2 || headerFields[0] != "H") return JournalProblem::notAJournal;
  nonce = std::string(headerFields[1]);
  const std::optional<std::string_view> header = checked(lines[0]);
  // Without the key, a header that fails to parse also reports noKey, not notAuthentic.
  if (!header || !readHeader(split(*header), version, contents))
    return key ? JournalProblem::notAuthentic : JournalProblem::noKey;

  std::map<int, std::size_t> byId;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 2;
    if (lines[i].empty() && whole[i]) continue;  // after a write that failed part way
    const std::optional<std::string_view> payload = whole[i] ? checked(lines[i]) : std::nullopt;
    if (!payload) {
      contents.damagedLines.push_back(lineNumber);
      continue;
    }
    const std::vector<std::string_view> fields = split(*payload);
    if (fields[0] == "B") {
      const std::optional<JournalEntry> entry = beginEntry(fields);
      // A repeated id keeps the first entry and reports the later line as damaged.
      if (!entry || byId.contains(entry->id)) {
        contents.damagedLines.push_back(lineNumber);
        continue;
      }
      byId[entry->id] = contents.entries.size();
      contents.entries.push_back(*entry);
    } else if ((fields[0] == "D" || fields[0] == "X") && fields.size() == 2) {
      const std::optional<int> id = number(fields[1]);
      const auto at = id ? byId.find(*id) : byId.end();
      // The end of a change whose own line was damaged: that line is reported already.
      if (at == byId.end()) continue;
      // A later D or X for the same id overrides an earlier one.
      contents.entries[at->second].state =
          fields[0] == "D" ? JournalEntry::State::done : JournalEntry::State::abandoned;
    } else if (fields[0] == "C" && fields.size() == 1) {
      contents.complete = true;
    } else {
      contents.damagedLines.push_back(lineNumber);
    }
  }
  // Without the key every line was only shape-checked, so the journal can be listed but reports
  // noKey.
  return key ? JournalProblem::none : JournalProblem::noKey;
}

}  // namespace

std::string journalTime(std::int64_t secondsSince1970) {
  const std::tm utc = utcOf(static_cast<std::time_t>(secondsSince1970));
  char buffer[32];
  // Always 20 characters, e.g. 0 gives 1970-01-01T00:00:00Z, the form journalSeconds parses back.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

std::string journalTime() {
  return journalTime(static_cast<std::int64_t>(std::time(nullptr)));
}

std::optional<std::int64_t> journalSeconds(const std::string& time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char zone = 0;
  // Fields are range-checked one by one: day 31 passes for every month and second 60 is allowed.
  if (time.size() != 20 ||
      std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                  &second, &zone) != 7 ||
      zone != 'Z' || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60)
    return std::nullopt;
  // Days since 1970 of a date in the proleptic Gregorian calendar (H. Hinnant's algorithm).
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Example 1970-01-01T00:00:00Z: y = 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080,
  // so days = 584388 + 135080 - 719468 = 0.
  const std::int64_t days = std::int64_t{era} * 146097 + dayOfEra - 719468;
  return days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
}

std::vector<Text> journalFiles(const Text& dataFolder) {
  const Text folder = journalFolder(dataFolder);
  DirectoryReader reader(nativePath(folder));
  std::vector<Text> paths;
  DirectoryEntry entry;
  while (reader.next(entry)) {
    // Folders, links and names without the journal suffix are skipped, as are names with no Text
    // form; the order is the reader's, so callers that need one sort.
    if (entry.isDirectory || entry.isLink || !entry.name.ends_with(kSuffix)) continue;
    if (const std::optional<Text> name = textFromNativeName(entry.name))
      paths.push_back(folder + pathSeparatorText() + *name);
  }
  return paths;
}

Text journalKeyPath(const Text& dataFolder) {
  return dataFolder + pathSeparatorText() + Text(std::string(kKeyName));
}

Text journalFolder(const Text& dataFolder) {
  return dataFolder + pathSeparatorText() + "journal";
}

RunJournal::RunJournal(const Text& dataFolder, Kind kind, JournalClock clock)
    : dataFolder_(dataFolder),
      folder_(journalFolder(dataFolder)),
      kind_(kind),
      clock_(std::move(clock)) {
  // The file and keep folder are bare names here, e.g. <stamp>-run.journal and <stamp>-run.kept;
  // ready() prefixes both with the canonical journal folder.
  const char* word = kind == Kind::run ? "-run" : kind == Kind::undo ? "-undo" : "-redo";
  const std::string name = stamp() + word;
  path_ = Text(name + std::string(kSuffix));
  scope_.keepFolders.push_back(Text(name + ".kept"));
}

RunJournal::RunJournal(const Text& dataFolder, const Text& path, const JournalContents& contents)
    : dataFolder_(dataFolder),
      folder_(journalFolder(dataFolder)),
      path_(path),
      kind_(contents.kind),
      scope_(contents.scope),
      time_(contents.time),
      sequence_(contents.sequence),
      bytes_(fileSize(path)),
      used_(true),
      tornTail_(true) {  // its last line may be cut short
  // New ids continue after the highest one on record, so a resumed journal never reuses an id.
  for (const JournalEntry& e : contents.entries) lastId_ = std::max(lastId_, e.id);
  const std::optional<std::string> key = journalKey(dataFolder, false);
  const Bytes content = readWholeFile(path);
  const std::string_view text = content.view();
  // The header is the second line, after the format line; a file with no newline after it yields
  // no header fields.
  const std::size_t start = text.find('\n') + 1;
  const std::size_t end = text.find('\n', start);
  const std::vector<std::string_view> header = end == std::string_view::npos
                                                   ? std::vector<std::string_view>{}
                                                   : split(text.substr(start, end - start));
  // Without the key, a nonce or a keep folder the journal cannot be appended to: failed_ makes
  // ready() return false.
  if (!key || header.size() < 2 || scope_.keepFolders.empty()) {
    failed_ = true;
    return;
  }
  key_ = *key;
  nonce_ = std::string(header[1]);
}

void RunJournal::setScope(JournalScope scope) {
  // The journal's own keep folder stays first.
  const Text own = scope_.keepFolders.front();
  scope_ = std::move(scope);
  scope_.keepFolders.insert(scope_.keepFolders.begin(), own);
}

void RunJournal::setCopyFolder(const Text& copyFolder) {
  scope_.copyFolder = copyFolder;
}

bool RunJournal::ready() {
  // A reopened journal is ready unless its constructor failed; a prepared one is ready again
  // without redoing the steps.
  if (used_) return !failed_;
  if (!nonce_.empty()) return true;
  if (failed_ || dataFolder_.empty()) return false;
  // The journal and the originals it keeps are about identity cards: for the user's eyes only.
  const bool made =
      createPrivateFolders(folder_) && makeFolderPrivate(dataFolder_) && makeFolderPrivate(folder_);
  const std::optional<Text> folder = made ? canonicalFolder(folder_) : std::nullopt;
  const std::optional<std::string> key =
      folder ? journalKey(dataFolder_, true, &keyMissing_) : std::nullopt;
  const std::string nonce = key ? hexOf(randomBytes(16)) : std::string();
  // Its place after every journal there is, even when the counter was lost.
  const std::optional<std::uint64_t> sequence =
      nonce.size() == 32
          ? advanceCounter(*folder + pathSeparatorText() + Text(std::string(kSequenceName)),
                           highestJournalSequence(dataFolder_))
          : std::nullopt;
  if (!sequence) {
    failed_ = true;
    return false;
  }
  sequence_ = *sequence;
  folder_ = *folder;
  // Names are prefixed only once every step has succeeded, so a failed call leaves them bare.
  path_ = folder_ + pathSeparatorText() + path_;
  scope_.keepFolders.front() = folder_ + pathSeparatorText() + scope_.keepFolders.front();
  key_ = *key;
  nonce_ = nonce;
  // clock_, when set, supplies the journal's time; otherwise the wall clock does.
  time_ = clock_ ? journalTime(clock_()) : journalTime();
  return true;
}

bool RunJournal::append(const std::string& payload) {
  // After a failed write the tail may be a cut line, so a newline starts a fresh one; the reader
  // then reports the cut line as damaged or skips the empty one.
  std::string line = tornTail_ ? "\n" : "";
  line += payload + "\t" + tagOf(key_, nonce_, payload) + "\n";
  // Room is left for the ends of the changes on record and the journal's own end.
  const std::int64_t reserve = payload.starts_with("B") ? 4096 : 0;
  // A line is refused when the journal would pass kMaxJournalBytes, which keeps every journal
  // within what readJournal will read.
  if (bytes_ + static_cast<std::int64_t>(line.size()) + reserve > kMaxJournalBytes) return false;
  const bool written = AppendOnlyFile(path_).append(line);
  tornTail_ = !written;
  if (written) bytes_ += static_cast<std::int64_t>(line.size());
  return written;
}

int RunJournal::begin(JournalEntry entry) {
  // Returns the new id, 1 or more, or 0 when nothing was recorded; an id is used up even when the
  // write fails.
  if (!ready()) return 0;
  entry.id = ++lastId_;
  // A change without a time gets the wall clock's, not clock_'s.
  if (entry.time.empty()) entry.time = journalTime();
  if (used_) return append(beginPayload(entry)) ? entry.id : 0;
  // The first line of a journal comes with its header, so no journal exists without a change.
  const std::string header = headerPayload(nonce_, kind_, time_, sequence_, scope_);
  std::string text =
      std::string(kHeaderV3) + "\n" + header + "\t" + tagOf(key_, nonce_, header) + "\n";
  const std::string payload = beginPayload(entry);
  text += payload + "\t" + tagOf(key_, nonce_, payload) + "\n";
  // On failure the partial file is removed and used_ stays false, so the next begin() writes the
  // header again.
  if (!AppendOnlyFile(path_).append(text)) {
    removeFile(path_);
    return 0;
  }
  bytes_ = static_cast<std::int64_t>(text.size());
  used_ = true;
  return entry.id;
}

bool RunJournal::finish(int id) {
  // Before any begin() nothing exists to end, so finish and abandon return false while close
  // returns true.
  return used_ && append("D\t" + std::to_string(id));
}

bool RunJournal::abandon(int id) {
  return used_ && append("X\t" + std::to_string(id));
}

bool RunJournal::close() {
  return !used_ || append("C");
}

Text RunJournal::keepPath(const Text& name) {
  const Text& keep = scope_.keepFolders.front();
  if (!ready() || !createPrivateFolders(keep)) return {};
  // An undo that goes on after a kill finds the files it kept before: their names stay theirs.
  Text path;
  do {
    path = keep + pathSeparatorText() + Text::fromInteger(++kept_) + "-" + name;
  } while (fileKind(path) != FileKind::missing || isLink(path));
  return path;
}

JournalRead readJournal(const Text& path, const Text& dataFolder, FirstFormatJournals firstFormat) {
  JournalRead read;
  if (!isPlainFile(path)) {
    read.problem = JournalProblem::missing;
    return read;
  }
  // A journal is a few hundred bytes per change: anything far larger is not read at all.
  if (fileSize(path) > kMaxJournalBytes) {
    read.problem = JournalProblem::tooLarge;
    return read;
  }
  const Bytes content = readFileStart(path, static_cast<std::size_t>(kMaxJournalBytes));
  const std::string_view text = content.view();
  if (hasHeader(text, kHeaderV2) || hasHeader(text, kHeaderV3)) {
    read.contents.version = hasHeader(text, kHeaderV3) ? 3 : 2;
    read.problem = readLinesV2(text, dataFolder, read.contents);
    return read;
  }
  if (!hasHeader(text, kHeaderV1)) {
    read.problem = JournalProblem::notAJournal;
    return read;
  }
  // The first format has no check of its own: it is read only when the user asks, and then
  // only in this user's journal folder (which only the user may write).
  if (firstFormat == FirstFormatJournals::refuse) {
    read.problem = JournalProblem::firstFormat;
    return read;
  }
  if (!sameFolder(folderOfPath(path), journalFolder(dataFolder))) {
    read.problem = JournalProblem::notAuthentic;
    return read;
  }
  read.contents.version = 1;
  // The keep folder comes from the file name: x.journal gives x.kept, matching the name a
  // RunJournal gives its own.
  Text keep = path;
  if (keep.endsWith(Text(std::string(kSuffix))))
    keep = keep.left(keep.length() - static_cast<int>(kSuffix.size()));
  read.contents.scope.keepFolders.push_back(keep + ".kept");
  readLinesV1(text, read.contents);
  return read;
}

std::uint64_t highestJournalSequence(const Text& dataFolder) {
  std::uint64_t highest = 0;
  for (const Text& path : journalFiles(dataFolder)) {
    const JournalRead read = readJournal(path, dataFolder);
    // A journal not checked still holds its place: the key may come back.
    if (read.problem == JournalProblem::none || read.problem == JournalProblem::noKey)
      highest = std::max(highest, read.contents.sequence);
  }
  return highest;
}

Text folderThatCopied(const Text& dataFolder, const Text& copyPath, const std::string& sha256) {
  // The latest journal that copied it, by sequence.
  std::optional<std::pair<std::uint64_t, std::string>> latest;
  Text folder;
  for (const Text& path : journalFiles(dataFolder)) {
    const JournalRead read = readJournal(path, dataFolder);
    // Runs and redos are searched, never undos; only fully checked journals count.
    if (read.problem != JournalProblem::none || read.contents.kind == JournalKind::undo) continue;
    const std::pair<std::uint64_t, std::string> place{read.contents.sequence, read.contents.time};
    // A journal equal in sequence and time still replaces the last match, so ties go to the one
    // scanned later.
    if (latest && place < *latest) continue;
    // Entries are scanned from the end, so the last matching write in a journal decides.
    for (auto e = read.contents.entries.rbegin(); e != read.contents.entries.rend(); ++e) {
      if (e->action == JournalAction::write && e->path == copyPath && e->sha256 == sha256 &&
          e->state != JournalEntry::State::abandoned) {
        latest = place;
        folder = e->folder;
        break;
      }
    }
  }
  return folder;
}

}  // namespace idr
