#pragma once

#include "recognition/service_endpoint.h"
#include "text/text.h"
#include "workflow/captions.h"
#include "workflow/run_defaults.h"

namespace idr {

// How number and name follow each other in a result (and so in a renamed portrait's name).
// `unselected` is the window with neither order button checked: such a run renames nothing.
enum class NameOrder { numberFirst, nameFirst, unselected };

// Whether a run changes files or only says what it would change (no rename, copy or downscale).
enum class RunMode { changeFiles, dryRun };

// Which engine reads the cards: the cloud service, or the offline engine on this machine. Only
// the cloud's pictures are downscaled after reading (for a smaller upload the next time); the
// offline engine sends nothing anywhere and leaves the card pictures as they are.
enum class CardEngine { cloud, offline };

// Everything a batch run needs to know, as plain values. The command line fills it from its
// flags, the window from its controls when a run starts.
struct RunOptions {
  Text idKeyword = captions::defaultIdKeyword();  // identity-card pictures are <keyword><suffix>
  Text portraitKeyword = captions::defaultPortraitKeyword();
  Text suffix = defaults::pictureSuffix(0);  // ".jpg"; empty matches nothing
  Text separator = defaults::kSeparator;     // between number and name
  NameOrder order = NameOrder::numberFirst;
  Text copyFolder;  // where renamed portraits are copied; empty: defaultSurFolder()
  ServiceEndpoint service;
  KeyPair keys;
  RunMode mode = RunMode::changeFiles;
  CardEngine engine = CardEngine::cloud;
};

}  // namespace idr
