#include "cli/roster_option.h"

#include "cli/terminal_output.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "text/encodings.h"
#include "workflow/captions.h"

namespace idr::cli {

namespace {

void printError(const std::string& message) {
  write(stderr, "idcard-renamer: " + message + "\n");
}

Text folderOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 1 ? path.left(cut - 1) : cut == 1 ? pathSeparatorText() : Text(".");
}

}  // namespace

std::optional<RosterTarget> rosterTarget(const std::string& argument, ExistingRoster existing) {
  const std::optional<Text> path = pathArgument(argument);
  if (!path) {
    printError("the --roster name is not valid UTF-8");
    return std::nullopt;
  }
  const std::optional<TableFormat> format = tableFormatOf(*path);
  if (!format) {
    printError("the roster must be named *.xlsx or *.csv: " + shown(*path));
    return std::nullopt;
  }
  switch (fileKind(*path)) {
    case FileKind::missing:
      break;
    case FileKind::regular:
      if (existing == ExistingRoster::replace) break;
      printError("the roster " + shown(*path) + " exists already; --force replaces it");
      return std::nullopt;
    case FileKind::folder:
    case FileKind::other:
      printError("the roster " + shown(*path) + " is not a file");
      return std::nullopt;
  }
  if (!folderWritable(folderOf(*path))) {
    printError("the roster's folder is not there or not writable: " + shown(folderOf(*path)));
    return std::nullopt;
  }
  return RosterTarget{*path, *format};
}

bool writeRoster(const RosterTarget& target, const Roster& roster) {
  const TableWrite written = writeRosterFile(target.path, roster, target.format);
  if (!written.ok()) {
    printError("the roster " + shown(target.path) +
               " was not written: " + shown(captions::rosterWriteFailure(written.failure)));
    return false;
  }
  write(stdout, "roster: " + shown(target.path) + " (" + std::to_string(roster.persons.size()) +
                    " persons)\n");
  return true;
}

}  // namespace idr::cli
