/*
 * Builds one reader factory per installed engine. A machine-local engine's factory holds a single
 * reader, made on the first call under a mutex and shared afterwards; a service engine's factory
 * calls make afresh on every call.
 */
#include "app/engine_readers.h"

#include <memory>
#include <mutex>

namespace idr {

namespace {

struct LoadedEngine {
  std::mutex lock;
  std::shared_ptr<CardReader> reader;
};

CardReaderFactory loadedOnce(const CardEngineEntry& entry) {
  auto loaded = std::make_shared<LoadedEngine>();
  return [loaded, make = entry.make](const RunOptions& options,
                                     const std::shared_ptr<TokenCache>& tokens) {
    const std::lock_guard<std::mutex> guard(loaded->lock);
    // The first call's options and tokens fix this reader; later calls get the same one back
    // whatever they pass.
    if (!loaded->reader) loaded->reader = make(options, tokens).reader;
    return loaded->reader;
  };
}

CardReaderFactory madeForEachRun(const CardEngineEntry& entry) {
  return [make = entry.make](const RunOptions& options, const std::shared_ptr<TokenCache>& tokens) {
    return make(options, tokens).reader;
  };
}

}  // namespace

std::map<CardEngine, CardReaderFactory> installedEngineReaders() {
  std::map<CardEngine, CardReaderFactory> readers;
  for (const CardEngineEntry& entry : cardEngines()) {
    if (!entry.installed()) continue;
    readers[entry.engine] =
        entry.site == EngineSite::thisMachine ? loadedOnce(entry) : madeForEachRun(entry);
  }
  return readers;
}

}  // namespace idr
