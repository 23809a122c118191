#pragma once

#include <chrono>
#include <vector>

#include "platform/stop_flag.h"
#include "recognition/card_reader.h"
#include "text/text.h"
#include "workflow/run_observer.h"
#include "workflow/run_options.h"

namespace idr {

// Why a run ended before every person was attempted.
enum class RunStop {
  none,
  cancelled,           // the user stopped it (Ctrl+C, the window's stop or close)
  refusedKeys,         // the service refused the key pair, or a key cannot be sent
  quota,               // the account's daily or total limit is used up
  serviceUnavailable,  // persons in a row could not reach the service (transport, deadline)
  rateLimited,         // the service kept refusing for the rate (error 18) past a bounded wait
};

// After this many persons in a row whose reads failed on the way to the service, the run stops:
// the rest would only wait out the same deadlines.
inline constexpr int kUnreachableServiceLimit = 3;

struct BatchSummary {
  int persons = 0;       // identity-card pictures in the run's rows
  int succeeded = 0;     // portrait renamed (or already renamed) and copied
  int failed = 0;        // attempted, nothing changed
  int notAttempted = 0;  // left alone because the run stopped first
  bool stopped = false;  // the run ended before every person was attempted
  RunStop stop = RunStop::none;
  Text stopReason;                       // plain words for `stop`; empty when none
  Text copyFolder;                       // where the copies went
  Text journal;                          // the run's journal; empty when the run changed no file
  RunMode mode = RunMode::changeFiles;   // a dry run (a preview) changed nothing
  std::chrono::milliseconds elapsed{0};  // from the run's start to its last person
};

// The portrait's new name, without its suffix, for a person of this number and name, as a run
// names it: number and name in the order the options choose, the separator between them. Empty
// when no order is chosen or the result could not name a file in the person's folder.
Text portraitStemFor(const Text& number, const Text& name, const RunOptions& options);

// The batch renaming run over `rows` (the listed pictures, top row first): every row named
// <idKeyword><suffix> is an identity-card picture (each file once, however often it is listed),
// read with `reader`; the portrait <portraitKeyword><suffix> beside it is renamed after the
// result and copied into the copy folder. Up to options.parallelReads cards are read at once,
// but the results are acted on and logged in the order of the rows, so the log reads as if one
// person followed the other.
// One log line per identity-card picture: "<result> 处理成功" when the portrait was renamed and
// copied, "<result or path> 处理失败：<reason>" otherwise (then nothing is renamed or copied),
// "<path> 未处理：<reason>" for each person the run did not attempt because it stopped: on a
// stop request (transfers under way are ended within a second), on keys the service refuses,
// on a used-up quota, on error 18 that outlasts the reader's retries, or when the service
// could not be reached for kUnreachableServiceLimit persons in a row. A portrait is named after
// the number, the separator and the name alone. The card pictures themselves are never changed.
BatchSummary runBatchRenaming(const std::vector<Text>& rows, const RunOptions& options,
                              CardReader& reader, RunObserver& observer, const StopFlag& stop);

}  // namespace idr
