#pragma once

#include <optional>

#include "recognition/cloud/service_endpoint.h"
#include "workflow/card_engines.h"
#include "workflow/run_options.h"

namespace idr {

// What besides the keys decides the engine that reads the cards.
struct EngineChoice {
  // Named by the user: the command line's --engine, the window's box in this session.
  std::optional<CardEngine> chosen;
  // The window's choice of an earlier session.
  std::optional<CardEngine> saved;
  // A whole key pair was given earlier in this session: a key box emptied since asks for its key
  // instead of switching to another engine without a word.
  bool keysGivenBefore = false;
};

// Whether the engine on this machine may be chosen without being named: the window offers it
// only when it is installed; the command line lets the engine itself say why it cannot read.
enum class OfflineOffer { offered, notOffered };

bool wholeKeyPair(const KeyPair& keys);

// The engine a run or a drop reads with, for the window and the command line alike: the one the
// user named; else the service when a key pair is given (or was, see keysGivenBefore); else
// the saved choice; else the engine on this machine where it is offered, the service elsewhere.
CardEngine chooseEngine(const EngineChoice& choice, const KeyPair& keys, OfflineOffer offline);

// How many cards a run of `options.engine` reads at once: an engine on this machine one per
// core, the service as many as the request limit allows. Sets it into `options`.
void setReadsAtOnce(RunOptions& options);

}  // namespace idr
