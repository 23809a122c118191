// The Windows cross-build has no OpenCV: the offline engine reports itself missing there, so
// the command line says so and the cloud service still reads the cards.
#include "recognition/offline/offline_card_reader.h"

namespace idr {

std::vector<Text> defaultModelFolders() {
  return {};
}

bool offlineModelsInstalled() {
  return false;
}

OfflineEngine makeOfflineCardReader(const Text&, CardFields) {
  OfflineEngine engine;
  engine.failure = ReadFailure::engineMissing;
  engine.problem = ReadProblem::of(ReadProblemKind::offlineNotBuilt);
  return engine;
}

}  // namespace idr
