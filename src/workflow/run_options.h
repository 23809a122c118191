#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "recognition/card_reader.h"
#include "recognition/cloud/service_endpoint.h"
#include "text/text.h"
#include "workflow/captions.h"
#include "workflow/card_engines.h"
#include "workflow/run_defaults.h"

namespace idr {

// How number and name follow each other in a result (and so in a renamed portrait's name).
// `unselected` is the window with neither order button checked: such a run renames nothing.
enum class NameOrder { numberFirst, nameFirst, unselected };

// Whether a run changes files or only says what it would change (no rename, copy or downscale).
enum class RunMode { changeFiles, dryRun };

// Whether a run rewrites a card photo wider than the recognition size as a small JPEG (480 x 302)
// once the person is done; the original is kept in the run's journal, so undo can restore it.
enum class CardShrink { keep, shrinkWide };

// Moments a test can act at, to make a race with another program deterministic; empty in the
// program itself.
struct ChangeHooks {
  // After a person's files (or the files of a change undo reverses) were read and checked,
  // before the first of them is changed; given the folder as the run or the journal names it.
  std::function<void(const Text& folder)> beforeChange;
  // The clock, in seconds since 1970 (UTC), when a test gives its own.
  std::function<std::int64_t()> now;
};

// Everything a batch run needs to know, as plain values. The command line fills it from its
// flags, the window from its controls when a run starts.
struct RunOptions {
  Text idKeyword = captions::defaultIdKeyword();  // identity-card pictures are <keyword><suffix>
  Text portraitKeyword = captions::defaultPortraitKeyword();
  Text suffix = defaults::pictureSuffix(0);  // ".jpg"; empty matches nothing
  Text separator = defaults::kSeparator;     // between number and name
  NameOrder order = NameOrder::numberFirst;
  Text copyFolder;  // where renamed portraits are copied; empty: copyFolderFor() chooses
  ServiceEndpoint service;
  KeyPair keys;
  RunMode mode = RunMode::changeFiles;
  // The account's limit of card requests per second (the service refuses more with error 18);
  // 0 for none.
  int requestsPerSecond = defaults::kRequestsPerSecond;
  // Cards read at the same time; 0 chooses from the limit (parallelReadsFor).
  int parallelReads = 0;
  CardShrink shrinkCards = CardShrink::keep;
  Text dataFolder;  // journals and kept originals; empty: the user's data folder
  // Journals and kept originals older than this many days are removed when a run starts; 0 keeps
  // them for ever.
  int keepDays = defaults::kKeepDays;
  CardEngine engine = CardEngine::cloud;
  Text modelFolder;  // where an engine on this machine finds its models; empty: where it looks
  CardFields cardFields = CardFields::all;  // forRenaming when nothing shows 民族 and 住址
  // The folder the user listed: each person's line names their folder under it. Empty: lines
  // name the whole path.
  Text listedFolder;
  // Folders the listing could not open (a path too long, no permission): each is a person the
  // run reports as failed, so that no folder goes uncounted.
  std::vector<Text> unopenedFolders;
  // Cards read at the same time by an engine on this machine (one per core); used when
  // parallelReads is 0.
  int readAheadWorkers = 0;
  ChangeHooks hooks;
};

// Enough reads at once to keep to the limit while each waits up to a second for its reply.
int parallelReadsFor(int requestsPerSecond);

}  // namespace idr
