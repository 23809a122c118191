#pragma once

#include <optional>
#include <string>

#include "export/table_format.h"
#include "text/text.h"
#include "workflow/roster.h"

namespace idr::cli {

// Whether --roster may replace a file that is already there (--force).
enum class ExistingRoster { keep, replace };

// Where a batch run's roster goes, checked before any card is read.
struct RosterTarget {
  Text path;
  TableFormat format = TableFormat::csv;
  ExistingRoster existing = ExistingRoster::keep;
};

// The roster file of --roster, or nothing after saying on stderr why it cannot be written there:
// a name that is not UTF-8 or not .xlsx/.csv, a folder that is not there, or a file that is
// already there without --force.
std::optional<RosterTarget> rosterTarget(const std::string& argument, ExistingRoster existing);

// Writes the run's roster and says where on stdout (or why not on stderr); false on failure.
bool writeRoster(const RosterTarget& target, const Roster& roster);

}  // namespace idr::cli
