#include "cli/commands.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "cli/terminal_output.h"
#include "platform/native_path.h"
#include "recognition/cloud_card_reader.h"
#include "recognition/offline/offline_card_reader.h"
#include "workflow/batch_renaming.h"
#include "workflow/captions.h"
#include "workflow/card_recognition.h"
#include "workflow/picture_listing.h"
#include "workflow/run_defaults.h"

namespace idr::cli {

namespace {

ServiceEndpoint endpointOf(const ServiceOptions& options) {
  ServiceEndpoint endpoint;
  endpoint.baseUrl = fromArgument(options.serviceUrl);
  endpoint.caFile = fromArgument(options.caFile);
  return endpoint;
}

// The key pair of the flags, or else of the environment; empty when neither gives both keys.
KeyPair givenKeys(const std::string& apiKey, const std::string& secretKey) {
  if (!apiKey.empty() && !secretKey.empty()) return {fromArgument(apiKey), fromArgument(secretKey)};
  const char* envApiKey = std::getenv("IDR_API_KEY");
  const char* envSecretKey = std::getenv("IDR_SECRET_KEY");
  if (envApiKey && envSecretKey && *envApiKey && *envSecretKey) {
    return {fromArgument(envApiKey), fromArgument(envSecretKey)};
  }
  return {};
}

bool complete(const KeyPair& keys) {
  return !keys.apiKey.empty() && !keys.secretKey.empty();
}

CardEngine chosenEngine(const EngineOptions& options, const KeyPair& keys) {
  switch (options.choice) {
    case EngineChoice::cloud:
      return CardEngine::cloud;
    case EngineChoice::offline:
      return CardEngine::offline;
    case EngineChoice::byKeys:
      break;
  }
  return complete(keys) ? CardEngine::cloud : CardEngine::offline;
}

// The offline engine's reader, or nothing after telling on stderr where the models were sought.
std::shared_ptr<CardReader> offlineReader(const EngineOptions& options) {
  OfflineEngine engine = makeOfflineCardReader(fromArgument(options.modelFolder));
  if (!engine.ok()) {
    write(stderr, toUtf8(engine.reason) + "\n");
    return nullptr;
  }
  return engine.reader;
}

// Ctrl+C stops a batch run between two persons instead of killing it in the middle of one.
StopFlag* interruptibleRun = nullptr;

extern "C" void onInterrupt(int) {
  if (interruptibleRun) interruptibleRun->request();
}

// Prints each log line as it is written, clearing the progress bar first.
class TerminalObserver : public RunObserver {
 public:
  void logLine(const Text& line) override {
    bar_.clear();
    write(stdout, toUtf8((line + "\r\n").replaced("\r\n", "\n")));
  }
  void progress(const BatchProgress& progress) override {
    bar_.show(progress.done, progress.total);
  }
  void finish() { bar_.clear(); }

 private:
  ProgressBar bar_;
};

}  // namespace

RunOptions runOptionsOf(const BatchCommand& command) {
  RunOptions options;
  options.suffix = fromArgument(command.suffix);
  if (command.idKeyword) options.idKeyword = fromArgument(*command.idKeyword);
  if (command.portraitKeyword) options.portraitKeyword = fromArgument(*command.portraitKeyword);
  if (command.separator) options.separator = fromArgument(*command.separator);
  options.order = command.order;
  options.copyFolder = fromArgument(command.surDir);
  options.service = endpointOf(command.service);
  options.keys = givenKeys(command.apiKey, command.secretKey);
  options.mode = command.mode;
  options.engine = chosenEngine(command.engine, options.keys);
  return options;
}

int runList(const ListCommand& command) {
  const std::vector<Text> rows =
      listedRows(fromArgument(command.folder), fromArgument(command.suffix));
  // Rows of one folder follow each other and names repeat: convert each folder and each
  // distinct name once.
  const Text& separator = pathSeparatorText();
  Text lastFolder;
  std::string lastFolderUtf8;
  std::unordered_map<std::string, std::string> names;
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Text& row = rows[i];
    const int cut = std::max(row.findLast(separator), 0);
    const Text folder = row.left(cut);
    if (folder != lastFolder || i == 0) {
      lastFolder = folder;
      lastFolderUtf8 = toUtf8(folder);
    }
    if (names.size() > 4096) names.clear();
    auto [name, added] = names.try_emplace(row.mid(cut + 1).str());
    if (added) name->second = toUtf8(Text(name->first));
    out += lastFolderUtf8;
    out += name->second;
    out += '\n';
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  write(stdout, out);
  return kExitOk;
}

int runBatch(const BatchCommand& command) {
  const RunOptions options = runOptionsOf(command);
  std::shared_ptr<CardReader> reader;
  if (options.engine == CardEngine::offline) {
    reader = offlineReader(command.engine);
    if (!reader) return kExitFailed;
  } else if (!complete(options.keys)) {
    write(stderr,
          "the cloud engine needs --api-key and --secret-key (or IDR_API_KEY and "
          "IDR_SECRET_KEY)\n");
    return kExitUsage;
  } else {
    reader = std::make_shared<CloudCardReader>(options.service, options.keys);
  }
  const std::vector<Text> rows = listedRows(fromArgument(command.folder), options.suffix);
  TerminalObserver observer;

  StopFlag stop;
  interruptibleRun = &stop;
  std::signal(SIGINT, onInterrupt);
  const BatchSummary summary = runBatchRenaming(rows, options, *reader, observer, stop);
  std::signal(SIGINT, SIG_DFL);
  interruptibleRun = nullptr;
  observer.finish();

  const bool dryRun = options.mode == RunMode::dryRun;
  std::string line = (dryRun ? "dry run: " : "") + std::to_string(summary.persons) + " persons, " +
                     std::to_string(summary.succeeded) + " succeeded, " +
                     std::to_string(summary.failed) + " failed";
  if (summary.stopped) line += ", stopped before the end";
  write(stdout, line + "\n");
  return summary.failed == 0 && !summary.stopped ? kExitOk : kExitFailed;
}

int runRecognize(const RecognizeCommand& command) {
  KeyPair keys = givenKeys(command.apiKey, command.secretKey);
  const CardEngine engine = chosenEngine(command.engine, keys);
  std::shared_ptr<CardReader> reader;
  if (engine == CardEngine::offline) {
    reader = offlineReader(command.engine);
    if (!reader) return kExitFailed;
  } else {
    if (!complete(keys)) keys = defaults::builtInKeyPair();
    reader = std::make_shared<CloudCardReader>(endpointOf(command.service), keys);
  }
  RunObserver quiet;
  StopFlag stop;
  const RecognitionOutcome outcome = recognizeDroppedFile(
      fromArgument(command.file), *reader, quiet, stop,
      engine == CardEngine::cloud ? PictureRewrite::downscaleWide : PictureRewrite::leaveAsIs);
  std::string text = toUtf8(outcome.resultText);
  if (text.empty() || text.back() != '\n') text += '\n';
  write(stdout, text);
  if (!outcome.recognised()) {
    write(stderr, toUtf8(captions::statusFailedPrefix() + outcome.failure) + "\n");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace idr::cli
