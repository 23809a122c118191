#pragma once

#include "text/text.h"
#include "workflow/batch_renaming.h"
#include "workflow/run_options.h"

namespace idr {

// What a finished run or preview did, for the closing line of its log.
struct RunTally {
  int persons = 0;       // identity-card pictures handled
  int renamed = 0;       // portraits renamed and copied (a preview: that would be)
  int failed = 0;        // persons handled without a rename
  int notAttempted = 0;  // persons left when the run was stopped
  Text copyFolder;       // where the renamed portraits were copied
  bool stopped = false;
  RunMode mode = RunMode::changeFiles;
};

// The counts of a run's summary; none: the run was dropped before it began, with `total`
// persons in its rows as far as its progress told.
RunTally tallyOf(const std::optional<BatchSummary>& summary, int total, RunMode mode);

// The summary line of a run, as the log shows it.
Text runSummaryLine(const RunTally& tally);

}  // namespace idr
