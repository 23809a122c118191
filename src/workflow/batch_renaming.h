#pragma once

#include <vector>

#include "platform/stop_flag.h"
#include "recognition/card_reader.h"
#include "text/text.h"
#include "workflow/run_observer.h"
#include "workflow/run_options.h"

namespace idr {

// The folder "sur" beside the program, where renamed portraits are copied by default.
Text defaultSurFolder();

struct BatchSummary {
  int persons = 0;    // identity-card pictures handled
  int succeeded = 0;  // portrait renamed (or already renamed) and copied
  int failed = 0;
  bool stopped = false;  // a stop was requested before every person was handled
  Text copyFolder;       // where the copies went
  Text journal;          // the run's journal; empty when the run changed no file
};

// The batch renaming run over `rows` (the listed pictures, top row first): every row named
// <idKeyword><suffix> is an identity-card picture, read with `reader`; the portrait
// <portraitKeyword><suffix> beside it is renamed after the result and copied into the copy
// folder. One log line per identity-card picture: "<result> 处理成功" when the portrait was
// renamed and copied, "<result or path> 处理失败：<reason>" otherwise (then nothing is renamed or
// copied). A stop request ends the run between two persons.
BatchSummary runBatchRenaming(const std::vector<Text>& rows, const RunOptions& options,
                              CardReader& reader, RunObserver& observer, const StopFlag& stop);

}  // namespace idr
