#include "workflow/run_journal.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string_view>

#include "platform/directory_search.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/folder_tree.h"
#include "platform/native_path.h"
#include "text/encodings.h"

namespace idr {

namespace {

constexpr std::string_view kHeader = "# idcard-renamer journal 1";
constexpr std::string_view kSuffix = ".journal";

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
    if (i + 2 >= field.size()) return std::nullopt;
    const std::string hex(field.substr(i + 1, 2));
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

std::string lineOf(const JournalEntry& e) {
  std::string line = escapedBytes(e.time);
  for (const std::string& field :
       {std::string(actionWord(e.action)), escaped(e.folder), escaped(e.oldName),
        escaped(e.newName), escaped(e.path), escapedBytes(e.sha256), escaped(e.kept)}) {
    line += '\t';
    line += field;
  }
  return line + '\n';
}

std::optional<JournalEntry> entryOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  while (true) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  if (fields.size() != 8) return std::nullopt;
  JournalEntry e;
  const std::optional<JournalAction> action = actionOf(fields[1]);
  const std::optional<std::string> time = unescaped(fields[0]);
  const std::optional<std::string> sha = unescaped(fields[6]);
  std::optional<Text> texts[5];
  const std::size_t textIndexes[5] = {2, 3, 4, 5, 7};
  for (int i = 0; i < 5; ++i) {
    texts[i] = fields[textIndexes[i]].empty() ? Text() : textField(fields[textIndexes[i]]);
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

}  // namespace

std::string journalTime() {
  const std::tm utc = utcOf(std::time(nullptr));
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

Text journalFolder(const Text& dataFolder) {
  return dataFolder + "/journal";
}

RunJournal::RunJournal(const Text& dataFolder, Kind kind)
    : dataFolder_(dataFolder), folder_(journalFolder(dataFolder)) {
  const std::string name = stamp() + (kind == Kind::run ? "-run" : "-undo");
  path_ = folder_ + "/" + Text(name + std::string(kSuffix));
  keepFolder_ = folder_ + "/" + Text(name + ".kept");
}

bool RunJournal::ready() {
  if (used_) return true;
  if (failed_ || dataFolder_.empty()) return false;
  // The journal and the originals it keeps are about identity cards: for the user's eyes only.
  failed_ =
      !(createPrivateFolders(folder_) && makeFolderPrivate(dataFolder_) &&
        makeFolderPrivate(folder_) && AppendOnlyFile(path_).append(std::string(kHeader) + "\n"));
  used_ = !failed_;
  return used_;
}

bool RunJournal::record(JournalEntry entry) {
  if (!ready()) return false;
  if (entry.time.empty()) entry.time = journalTime();
  return AppendOnlyFile(path_).append(lineOf(entry));
}

Text RunJournal::keepPath(const Text& name) {
  if (!ready() || !createPrivateFolders(keepFolder_)) return {};
  return keepFolder_ + "/" + Text::fromInteger(++kept_) + "-" + name;
}

Text lastJournal(const Text& dataFolder) {
  const Text folder = journalFolder(dataFolder);
  DirectoryReader reader(nativePath(folder));
  std::string newest;
  DirectoryEntry entry;
  while (reader.next(entry)) {
    if (!entry.isDirectory && entry.name.ends_with(kSuffix) && entry.name > newest)
      newest = entry.name;
  }
  if (newest.empty()) return {};
  const std::optional<Text> name = textFromNativeName(newest);
  return name ? folder + "/" + *name : Text();
}

std::optional<std::vector<JournalEntry>> readJournal(const Text& path) {
  const Bytes content = readWholeFile(path);
  const std::string_view text = content.view();
  if (!text.starts_with(kHeader)) return std::nullopt;
  std::vector<JournalEntry> entries;
  std::size_t from = kHeader.size() + 1;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    // A last line without its line end was cut short by a crash: that change is not on record.
    if (end == std::string_view::npos) break;
    const std::optional<JournalEntry> entry = entryOf(text.substr(from, end - from));
    if (!entry) return std::nullopt;
    entries.push_back(*entry);
    from = end + 1;
  }
  return entries;
}

}  // namespace idr
