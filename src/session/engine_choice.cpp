/*
 * Decides which card engine reads, from what the user named, the keys, a saved choice and whether
 * the offline engine is offered, and how many cards that engine reads at once.
 */
#include "session/engine_choice.h"

#include <algorithm>
#include <thread>

namespace idr {

bool wholeKeyPair(const KeyPair& keys) {
  return !keys.apiKey.empty() && !keys.secretKey.empty();
}

CardEngine chooseEngine(const EngineChoice& choice, const KeyPair& keys, OfflineOffer offline) {
  if (choice.chosen) return *choice.chosen;
  if (wholeKeyPair(keys) || choice.keysGivenBefore) return CardEngine::cloud;
  // A saved offline choice counts only where offline is offered.
  if (choice.saved && (*choice.saved != CardEngine::offline || offline == OfflineOffer::offered))
    return *choice.saved;
  return offline == OfflineOffer::offered ? CardEngine::offline : CardEngine::cloud;
}

void setReadsAtOnce(RunOptions& options) {
  if (cardEngineEntry(options.engine).site != EngineSite::thisMachine) {
    options.readAheadWorkers = 0;
    return;
  }
  options.readAheadWorkers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace idr
