/*
 * Turns a run's batch summary into a tally, and the tally into the closing log line, choosing
 * between preview and run captions and between stopped and done.
 */
#include "session/run_summary.h"

#include <algorithm>

#include "session/filled_caption.h"
#include "workflow/captions.h"

namespace idr {

RunTally tallyOf(const std::optional<BatchSummary>& summary, int total, RunMode mode) {
  RunTally tally;
  tally.mode = mode;
  // With no summary, the run was stopped before it began, so every person counted in total is not
  // attempted, and a negative total gives 0.
  if (!summary) {
    tally.stopped = true;
    tally.notAttempted = std::max(0, total);
    return tally;
  }
  tally.persons = summary->succeeded + summary->failed;
  tally.renamed = summary->succeeded;
  tally.failed = summary->failed;
  tally.stopped = summary->stopped;
  tally.notAttempted = summary->notAttempted;
  tally.copyFolder = summary->copyFolder;
  return tally;
}

Text runSummaryLine(const RunTally& tally) {
  const bool dryRun = tally.mode == RunMode::dryRun;
  const Text& caption =
      dryRun ? (tally.stopped ? captions::previewSummaryStopped() : captions::previewSummaryDone())
             : (tally.stopped ? captions::summaryStopped() : captions::summaryDone());
  // The first place counts handled and left persons together: 8 handled and 2 not attempted fill
  // it with 10.
  Text line = filled(caption, {Text::fromInteger(tally.persons + tally.notAttempted),
                               Text::fromInteger(tally.renamed), Text::fromInteger(tally.failed),
                               Text::fromInteger(tally.notAttempted)});
  if (!dryRun && tally.renamed > 0 && !tally.copyFolder.empty())
    line = line + filled(captions::summaryCopies(), {tally.copyFolder});
  return line;
}

}  // namespace idr
