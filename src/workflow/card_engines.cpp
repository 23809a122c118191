/*
 * A fixed table lists the card-reading engines. Each entry pairs an engine's name, captions,
 * installed check and site with a factory that builds its reader. Lookups by enum or by name, in
 * any letter case, scan this table. makeCardReader sends the run's options to the factory of the
 * chosen entry.
 */
#include "workflow/card_engines.h"

#include <algorithm>
#include <cctype>

#include "recognition/cloud/cloud_card_reader.h"
#include "recognition/offline/offline_card_reader.h"
#include "workflow/captions.h"
#include "workflow/run_options.h"

namespace idr {

namespace {

// The cloud entry's installed check, so the cloud engine is always reported as installed.
bool always() {
  return true;
}

// Builds the reader from the service, the keys, the caller's token cache and the request rate.
// Missing stays empty.
EngineReader makeCloud(const RunOptions& options, const std::shared_ptr<TokenCache>& tokens) {
  return {std::make_shared<CloudCardReader>(options.service, options.keys, tokens,
                                            options.requestsPerSecond),
          {}};
}

// The token cache is unused here. When the models cannot load, the reader is still returned, and
// missing holds the caption for the load problem.
EngineReader makeOffline(const RunOptions& options, const std::shared_ptr<TokenCache>&) {
  OfflineEngine engine = makeOfflineCardReader(options.modelFolder, options.cardFields);
  Text missing = engine.ok() ? Text() : captions::readProblem(engine.problem);
  return {std::move(engine.reader), std::move(missing)};
}

constexpr CardEngineEntry kCardEngines[] = {
    {CardEngine::cloud, "cloud", captions::engineCloud, nullptr, always, EngineSite::service,
     makeCloud},
    {CardEngine::offline, "offline", captions::engineOffline, captions::engineOfflineMissing,
     offlineModelsInstalled, EngineSite::thisMachine, makeOffline},
};

bool sameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::span<const CardEngineEntry> cardEngines() {
  return kCardEngines;
}

// An engine absent from the table falls back to the first entry, which is cloud.
const CardEngineEntry& cardEngineEntry(CardEngine engine) {
  const auto* found = std::ranges::find(kCardEngines, engine, &CardEngineEntry::engine);
  return found != std::end(kCardEngines) ? *found : kCardEngines[0];
}

// sameLetters needs equal lengths and folds case byte by byte, so "CLOUD" finds cloud, while
// "clouds" finds nothing.
std::optional<CardEngine> cardEngineNamed(std::string_view name) {
  for (const CardEngineEntry& entry : kCardEngines) {
    if (sameLetters(entry.name, name)) return entry.engine;
  }
  return std::nullopt;
}

// Only the reader is kept here; the entry's missing text is dropped.
std::shared_ptr<CardReader> makeCardReader(const RunOptions& options,
                                           const std::shared_ptr<TokenCache>& tokens) {
  return cardEngineEntry(options.engine).make(options, tokens).reader;
}

}  // namespace idr
