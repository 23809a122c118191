/*
 * Checks a --roster argument before the run and later writes the roster there. rosterTarget runs
 * its checks in a fixed order and stops at the first that fails, after one error line on stderr:
 * the name converts exactly from UTF-8, its suffix names a table format, the path is free or may
 * be replaced, and its folder is writable. writeRoster hands the checked target to the file writer
 * and reports the outcome on stdout with the count of persons.
 */
#include "cli/roster_option.h"

#include "cli/terminal_output.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "text/encodings.h"
#include "workflow/captions.h"

namespace idr::cli {

namespace {

// Error lines pass through shown(), so a path taken from the command line cannot move the cursor
// or fake output.
void printError(const Text& message) {
  write(stderr, toUtf8(captions::cliErrorPrefix()) + shown(message) + "\n");
}

// The folder whose writability is checked: a cut of 1 gives the separator itself, and a cut below
// 1 (no separator) gives ".".
Text folderOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 1 ? path.left(cut - 1) : cut == 1 ? pathSeparatorText() : Text(".");
}

}  // namespace

std::optional<RosterTarget> rosterTarget(const std::string& argument, ExistingRoster existing) {
  const std::optional<Text> path = pathArgument(argument);
  if (!path) {
    printError(captions::filled(captions::cliNotUtf8(), {captions::cliRosterName()}));
    return std::nullopt;
  }
  const std::optional<TableFormat> format = tableFormatOf(*path);
  if (!format) {
    printError(captions::filled(captions::cliRosterSuffix(), {*path}));
    return std::nullopt;
  }
  switch (fileKind(*path)) {
    case FileKind::missing:
      break;
    case FileKind::regular:
      if (existing == ExistingRoster::replace) break;
      printError(captions::filled(captions::cliRosterExists(), {*path}));
      return std::nullopt;
    case FileKind::folder:
    case FileKind::other:
      printError(captions::filled(captions::cliRosterNotAFile(), {*path}));
      return std::nullopt;
  }
  if (!folderWritable(folderOf(*path))) {
    printError(captions::filled(captions::cliRosterFolder(), {folderOf(*path)}));
    return std::nullopt;
  }
  return RosterTarget{*path, *format, existing};
}

bool writeRoster(const RosterTarget& target, const Roster& roster) {
  // Without --force, a file that appeared at the path during the run is not replaced either.
  const TableWrite written = writeRosterFile(
      target.path, roster, target.format,
      target.existing == ExistingRoster::replace ? ExistingTable::replace : ExistingTable::keep);
  if (!written.ok()) {
    printError(captions::filled(captions::rosterNotSaved(),
                                {target.path, captions::rosterWriteFailure(written.failure)}));
    return false;
  }
  write(stdout,
        shown(captions::filled(
            captions::rosterSaved(),
            {target.path, Text::fromInteger(static_cast<long long>(roster.persons.size()))})) +
            "\n");
  return true;
}

}  // namespace idr::cli
