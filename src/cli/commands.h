#pragma once

#include <optional>
#include <string>

#include "cli/roster_option.h"
#include "recognition/cloud/service_endpoint.h"
#include "workflow/card_engines.h"
#include "workflow/run_defaults.h"
#include "workflow/run_options.h"

namespace idr::cli {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

struct ServiceOptions {
  std::string serviceUrl = kDefaultServiceUrl;
  std::string caFile;
};

struct EngineOptions {
  // --engine. None named: the cloud reads the cards when a key pair is given (flags, or
  // IDR_API_KEY and IDR_SECRET_KEY), the offline engine otherwise.
  std::optional<CardEngine> choice;
  std::string modelFolder;  // empty: where the program looks by default
};

struct ListCommand {
  std::string folder;
  std::string suffix{defaults::kPictureSuffixes[0]};
};

struct BatchCommand {
  std::string folder;
  std::string apiKey;  // both empty: the environment or the settings file
  std::string secretKey;
  std::string settingsFile;  // empty: the default settings file
  std::string suffix{defaults::kPictureSuffixes[0]};
  std::optional<std::string> idKeyword;  // the window's initial text when not given
  std::optional<std::string> portraitKeyword;
  std::optional<std::string> separator;
  NameOrder order = NameOrder::numberFirst;
  std::string surDir;  // empty: the folder "sur" beside the program
  RunMode mode = RunMode::changeFiles;
  int requestsPerSecond = defaults::kRequestsPerSecond;  // the account's limit; 0: none
  int jobs = 0;                                          // cards read at once; 0: from the limit
  CardShrink shrinkCards = CardShrink::keep;
  int keepDays = defaults::kKeepDays;  // journals older than this go; 0: kept for ever
  ServiceOptions service;
  EngineOptions engine;
  std::string roster;  // empty: no roster
  ExistingRoster existingRoster = ExistingRoster::keep;
};

struct RecognizeCommand {
  std::string file;
  std::string apiKey;  // both empty: the built-in pair for the cloud, or the offline engine
  std::string secretKey;
  ServiceOptions service;
  EngineOptions engine;
};

struct UndoCommand {
  std::string journal;       // empty: the latest run not undone (or, to redo, undo not redone)
  bool list = false;         // list the runs instead of undoing one
  bool redo = false;         // redo: reverse the latest undo of a run still undone
  bool firstFormat = false;  // read a journal of the first format, which carries no check
};

// The options of a batch run as the flags give them (the folder, the key pair and the copy
// folder are checked and filled in by runBatch).
RunOptions runOptionsOf(const BatchCommand& command);

int runList(const ListCommand& command);
int runBatch(const BatchCommand& command);
int runRecognize(const RecognizeCommand& command);
int runUndo(const UndoCommand& command);

}  // namespace idr::cli
