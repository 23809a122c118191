#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "recognition/card_reader.h"
#include "recognition/cloud/token_cache.h"
#include "text/text.h"

namespace idr {

struct RunOptions;

// The engines that read cards, each a folder of recognition/ and one entry of cardEngines().
enum class CardEngine { cloud, offline };

// Where an engine reads, which decides how a run uses it: the service, paced by the account's
// limit of requests per second, with a reader made for each run from its keys; or this machine,
// one card per core, the reader loaded once (that is costly) and shared by every run.
enum class EngineSite { service, thisMachine };

// A reader, always usable: an engine that cannot read here fails every read, saying why.
struct EngineReader {
  std::shared_ptr<CardReader> reader;
  Text missing;  // why the engine cannot read on this machine; empty when it can
};

// Everything the front ends know of an engine.
struct CardEngineEntry {
  CardEngine engine;
  std::string_view name;            // --engine's value and the window's settings file's
  const Text& (*caption)();         // the window's engine box and a run's first log line
  const Text& (*missingCaption)();  // the box's tip when not installed; null: always installed
  bool (*installed)();              // built into this program and able to read on this machine
  EngineSite site;
  // From the run's options (engine settings, service, keys, limit); `tokens` is the caller's
  // token cache, kept across runs (null: the reader's own).
  EngineReader (*make)(const RunOptions& options, const std::shared_ptr<TokenCache>& tokens);
};

// Every engine, in the order the window's box offers them.
std::span<const CardEngineEntry> cardEngines();
const CardEngineEntry& cardEngineEntry(CardEngine engine);
// The engine of this name, however its letters are cased; none for an unknown name.
std::optional<CardEngine> cardEngineNamed(std::string_view name);

// The reader of the engine `options.engine` names.
std::shared_ptr<CardReader> makeCardReader(const RunOptions& options,
                                           const std::shared_ptr<TokenCache>& tokens);

}  // namespace idr
