#include "cli/commands.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "cli/terminal_output.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/native_path.h"
#include "session/engine_choice.h"
#include "text/encodings.h"
#include "workflow/batch_renaming.h"
#include "workflow/captions.h"
#include "workflow/card_engines.h"
#include "workflow/card_recognition.h"
#include "workflow/chosen_folder.h"
#include "workflow/key_settings.h"
#include "workflow/person_lines.h"
#include "workflow/picture_listing.h"
#include "workflow/roster_recorder.h"
#include "workflow/run_defaults.h"
#include "workflow/run_history.h"
#include "workflow/run_journal.h"
#include "workflow/run_undo.h"

namespace idr::cli {

namespace {

ServiceEndpoint endpointOf(const ServiceOptions& options) {
  ServiceEndpoint endpoint;
  endpoint.baseUrl = fromArgument(options.serviceUrl);
  endpoint.caFile = fromArgument(options.caFile);
  return endpoint;
}

// The key pair of the flags, or else of the environment; empty when neither gives a key. A place
// that gives one key without the other is a mistake to be told (`halfPair` says which), never a
// quiet switch to another engine or to other keys.
struct GivenKeys {
  KeyPair keys;
  std::string halfPair;  // the usage error's words; empty when no place gave half a pair
};

std::string words(const Text& caption) {
  return toUtf8(caption);
}

// A caption with its places filled by UTF-8 values (shown as the terminal may print them).
std::string words(const Text& pattern, std::initializer_list<Text> values) {
  return toUtf8(captions::filled(pattern, values));
}

GivenKeys givenKeys(const std::string& apiKey, const std::string& secretKey) {
  if (!apiKey.empty() || !secretKey.empty()) {
    if (apiKey.empty() || secretKey.empty()) return {{}, words(captions::cliHalfKeyFlags())};
    return {{fromArgument(apiKey), fromArgument(secretKey)}, {}};
  }
  const char* envApiKey = std::getenv(kApiKeyVariable);
  const char* envSecretKey = std::getenv(kSecretKeyVariable);
  const bool hasApiKey = envApiKey && *envApiKey;
  const bool hasSecretKey = envSecretKey && *envSecretKey;
  if (hasApiKey != hasSecretKey) {
    return {
        {},
        words(captions::cliHalfKeyVariables(), {hasApiKey ? kApiKeyVariable : kSecretKeyVariable,
                                                hasApiKey ? kSecretKeyVariable : kApiKeyVariable})};
  }
  if (hasApiKey) return {{fromArgument(envApiKey), fromArgument(envSecretKey)}, {}};
  return {};
}

bool complete(const KeyPair& keys) {
  return wholeKeyPair(keys);
}

// The window's rule: the engine named, else the service with a key pair, else the engine on this
// machine, which says itself when it cannot read here.
CardEngine chosenEngine(const EngineOptions& options, const KeyPair& keys) {
  return chooseEngine({options.choice, std::nullopt, false}, keys, OfflineOffer::offered);
}

// The reader of the engine `options` name, or nothing after telling on stderr why the engine
// cannot read here (for the offline engine: where the models were sought).
std::shared_ptr<CardReader> engineReader(const RunOptions& options) {
  EngineReader engine = cardEngineEntry(options.engine).make(options, nullptr);
  if (!engine.missing.empty()) {
    write(stderr, toUtf8(engine.missing) + "\n");
    return nullptr;
  }
  return std::move(engine.reader);
}

// Ctrl+C stops a batch run cleanly instead of killing it in the middle of a person: transfers
// end within a second, the person in hand is finished or left as found, the rest is reported.
StopFlag* interruptibleRun = nullptr;
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
  interrupted = 1;
  if (interruptibleRun) interruptibleRun->request();
}

// Prints each log line as it is written, clearing the progress bar first.
class TerminalObserver : public RunObserver {
 public:
  void logLine(const Text& line) override {
    bar_.clear();
    write(stdout, shown(line) + "\n");
  }
  void progress(const BatchProgress& progress) override {
    bar_.show(progress.done, progress.total);
  }
  void finish() { bar_.clear(); }

 private:
  ProgressBar bar_;
};

void printError(const std::string& message) {
  write(stderr, words(captions::cliErrorPrefix()) + message + "\n");
}

// A path as the terminal shows it, as a value for a caption.
Text shownText(const Text& path) {
  return fromArgument(shown(path));
}

int usageError(const std::string& message) {
  printError(message);
  return kExitUsage;
}

// The folder argument of list and batch, or the exit code of a usage error: a folder that is
// not there or not a folder is a mistake to be told, not an empty run.
std::optional<Text> chosenFolder(const std::string& argument, int& exitCode) {
  std::optional<Text> folder = pathArgument(argument);  // moved out when it is the answer
  exitCode = kExitUsage;
  if (!folder) {
    printError(words(captions::cliNotUtf8(), {captions::cliFolderName()}) +
               words(captions::fullWidthColon()) + shown(textFromUtf8(argument)));
    return std::nullopt;
  }
  switch (checkChosenFolder(*folder)) {
    case FolderProblem::none:
      exitCode = kExitOk;
      return folder;
    case FolderProblem::missing:
      printError(words(captions::folderMissingPrefix()) + shown(*folder));
      return std::nullopt;
    case FolderProblem::notAFolder:
      printError(words(captions::notAFolderPrefix()) + shown(*folder));
      return std::nullopt;
  }
  return std::nullopt;
}

// Names the listing had to leave out go to standard error, one line each.
void reportUnusable(const std::vector<Text>& unusable) {
  for (const Text& path : unusable)
    printError(shown(path + captions::logNotListedPrefix() + captions::reasonNameNotText()));
}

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
  options.keys = givenKeys(command.apiKey, command.secretKey).keys;
  options.mode = command.mode;
  options.requestsPerSecond = command.requestsPerSecond;
  options.parallelReads = command.jobs;
  options.shrinkCards = command.shrinkCards;
  options.keepDays = command.keepDays;
  options.engine = chosenEngine(command.engine, options.keys);
  options.modelFolder = fromArgument(command.engine.modelFolder);
  return options;
}

int runList(const ListCommand& command) {
  int exitCode = kExitOk;
  const std::optional<Text> folder = chosenFolder(command.folder, exitCode);
  if (!folder) return exitCode;
  std::vector<Text> unusable;
  const std::vector<Text> rows =
      listedRows(*folder, fromArgument(command.suffix), nullptr, &unusable);
  // Rows of one folder follow each other and names repeat: convert each folder and each
  // distinct name once.
  const Text& separator = pathSeparatorText();
  Text lastFolder;
  std::string lastFolderShown;
  std::unordered_map<std::string, std::string> names;
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Text& row = rows[i];
    const int cut = std::max(row.findLast(separator), 0);
    const Text folderPart = row.left(cut);
    if (folderPart != lastFolder || i == 0) {
      lastFolder = folderPart;
      lastFolderShown = shown(folderPart);
    }
    if (names.size() > 4096) names.clear();
    auto [name, added] = names.try_emplace(row.mid(cut + 1).str());
    if (added) name->second = shown(Text(name->first));
    out += lastFolderShown;
    out += name->second;
    out += '\n';
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  write(stdout, out);
  reportUnusable(unusable);
  return unusable.empty() ? kExitOk : kExitFailed;
}

namespace {

Text settingsFileOf(const BatchCommand& command) {
  return command.settingsFile.empty() ? defaultSettingsFile() : fromArgument(command.settingsFile);
}

// The key pair of a batch run: the flags, else the environment, else the settings file; an empty
// pair when none holds one (the offline engine then reads the cards). Nothing, after saying why,
// when a place holds one key without the other or a settings file is there but may not be used.
std::optional<KeyPair> keyPairFor(const BatchCommand& command) {
  const GivenKeys given = givenKeys(command.apiKey, command.secretKey);
  if (!given.halfPair.empty()) {
    printError(given.halfPair);
    return std::nullopt;
  }
  if (complete(given.keys)) return given.keys;
  const Text settings = settingsFileOf(command);
  const StoredKeys stored = storedKeyPair(settings);
  if (stored.keys) return stored.keys;
  switch (stored.problem) {
    case SettingsProblem::none:
      return KeyPair{};
    case SettingsProblem::othersMayRead:
      printError(words(captions::cliSettingsOthersMayRead(), {shownText(settings)}));
      break;
    case SettingsProblem::notOwned:
      printError(words(captions::cliSettingsNotOwned(), {shownText(settings)}));
      break;
    case SettingsProblem::unreadable:
      printError(words(captions::cliSettingsUnreadable(), {shownText(settings)}));
      break;
    case SettingsProblem::incomplete:
      printError(words(captions::cliSettingsIncomplete(), {shownText(settings)}));
      break;
  }
  return std::nullopt;
}

}  // namespace

int runBatch(const BatchCommand& command) {
  int exitCode = kExitOk;
  const std::optional<Text> folder = chosenFolder(command.folder, exitCode);
  if (!folder) return exitCode;
  std::optional<RosterTarget> roster;
  if (!command.roster.empty()) {
    roster = rosterTarget(command.roster, command.existingRoster);
    if (!roster) return kExitUsage;
  }
  RunOptions options = runOptionsOf(command);
  const std::optional<KeyPair> keys = keyPairFor(command);
  if (!keys) return kExitUsage;
  options.keys = *keys;
  options.engine = chosenEngine(command.engine, options.keys);
  if (!command.surDir.empty()) {
    const std::optional<Text> sur = pathArgument(command.surDir);
    if (!sur) return usageError(words(captions::cliNotUtf8(), {captions::cliSurDirName()}));
    options.copyFolder = *sur;
  }
  // 民族 and 住址 only show in the roster: a run without one is spared reading them.
  // Every field is read with or without a roster: the checks of the name see the same reading,
  // so a run renames the same persons either way.
  options.cardFields = CardFields::all;
  options.listedFolder = *folder;
  if (options.engine == CardEngine::cloud && !complete(options.keys)) {
    return usageError(words(captions::cliCloudNeedsKeys(), {kApiKeyVariable, kSecretKeyVariable,
                                                            shownText(settingsFileOf(command))}));
  }
  const std::shared_ptr<CardReader> reader = engineReader(options);
  if (!reader) return kExitFailed;

  std::vector<Text> unusable;
  const std::vector<Text> rows =
      listedRows(*folder, options.suffix, nullptr, &unusable, &options.unopenedFolders);
  reportUnusable(unusable);
  // An engine on this machine reads one card per core while the run renames, as in the window.
  RunOptions runOptions = options;
  setReadsAtOnce(runOptions);
  TerminalObserver observer;
  RosterRecorder recorder(observer, *folder);

  StopFlag stop;
  interruptibleRun = &stop;
  std::signal(SIGINT, onInterrupt);
  const BatchSummary summary = runBatchRenaming(
      rows, runOptions, *reader, roster ? static_cast<RunObserver&>(recorder) : observer, stop);
  std::signal(SIGINT, SIG_DFL);
  interruptibleRun = nullptr;
  observer.finish();

  if (summary.persons == 0 && !summary.stopped) {
    printError(words(captions::cliNoCardFound(),
                     {shownText(options.idKeyword + options.suffix), shownText(*folder)}));
    return kExitFailed;
  }
  write(stdout, shown(runSummaryLine(summary)) + "\n");
  if (!summary.journal.empty())
    write(stdout, words(captions::cliJournalLine(), {shownText(summary.journal)}) + "\n");
  const bool rosterWritten = !roster || writeRoster(*roster, recorder.roster());
  if (interrupted && summary.stop == RunStop::cancelled) return kExitInterrupted;
  const bool allDone = summary.failed == 0 && !summary.stopped && unusable.empty() && rosterWritten;
  return allDone ? kExitOk : kExitFailed;
}

int runRecognize(const RecognizeCommand& command) {
  const std::optional<Text> file = pathArgument(command.file);
  if (!file) return usageError(words(captions::cliNotUtf8(), {captions::cliFileName()}));
  if (fileKind(*file) != FileKind::regular) {
    return usageError(words(fileKind(*file) == FileKind::missing ? captions::cliNoSuchFileToRead()
                                                                 : captions::cliNotAFile(),
                            {shownText(*file)}));
  }
  const GivenKeys given = givenKeys(command.apiKey, command.secretKey);
  if (!given.halfPair.empty()) return usageError(given.halfPair);
  RunOptions options;
  options.keys = given.keys;
  options.engine = chosenEngine(command.engine, options.keys);
  options.service = endpointOf(command.service);
  options.modelFolder = fromArgument(command.engine.modelFolder);
  // No request limit for a single picture.
  options.requestsPerSecond = 0;
  if (options.engine == CardEngine::cloud && !complete(options.keys))
    options.keys = defaults::builtInKeyPair();
  const std::shared_ptr<CardReader> reader = engineReader(options);
  if (!reader) return kExitFailed;
  RunObserver quiet;
  StopFlag stop;
  // The photo is the user's own file: it is read, never rewritten.
  const RecognitionOutcome outcome = recognizeDroppedFile(*file, *reader, quiet, stop);
  // A failure prints nothing on standard output: a script reading it gets no result at all.
  if (!outcome.recognised()) {
    write(stderr, shown(captions::statusFailedPrefix() + outcome.failure) + "\n");
    return kExitFailed;
  }
  std::string text = shown(outcome.resultText, LineEnds::keepCrLf);
  if (text.empty() || text.back() != '\n') text += '\n';
  write(stdout, text);
  return kExitOk;
}

namespace {

int listRuns(const Text& dataFolder) {
  const std::vector<JournalListing> runs = listJournals(dataFolder);
  if (runs.empty()) {
    write(stdout, words(captions::cliNoRuns(), {shownText(journalFolder(dataFolder))}) + "\n");
    return kExitOk;
  }
  for (const JournalListing& run : runs) {
    std::vector<Text> states;
    if (run.undone) states.push_back(captions::cliRunUndone());
    if (!run.complete) states.push_back(captions::cliRunInterrupted());
    if (!run.verified) states.push_back(captions::journalUnverified());
    const Text state =
        states.empty() ? Text()
                       : captions::filled(captions::cliRunState(),
                                          {Text::join(states, captions::cliRunStateSeparator())});
    // Journals keep UTC; a clerk reads the clock on the wall.
    const std::string time = localTimeOfUtc(run.time).value_or(run.time);
    const Text& kind = run.kind == JournalKind::run    ? captions::cliRunKind()
                       : run.kind == JournalKind::undo ? captions::cliUndoKind()
                                                       : captions::cliRedoKind();
    write(stdout, words(captions::cliRunListLine(),
                        {Text(time), kind, Text::fromInteger(run.changes), shownText(run.root)}) +
                      words(state) + "\n    " + shown(run.path) + "\n");
  }
  return kExitOk;
}

}  // namespace

int runUndo(const UndoCommand& command) {
  const Text dataFolder = dataFolderFor({});
  if (command.list) return listRuns(dataFolder);
  Text journal;
  if (command.journal.empty()) {
    journal = command.redo ? journalToRedo(dataFolder) : journalToUndo(dataFolder);
    if (journal.empty()) {
      printError(words(command.redo ? captions::cliNothingToRedo() : captions::cliNothingToUndo(),
                       {shownText(journalFolder(dataFolder))}));
      return kExitFailed;
    }
  } else {
    const std::optional<Text> given = pathArgument(command.journal);
    if (!given) return usageError(words(captions::cliNotUtf8(), {captions::cliJournalName()}));
    journal = *given;
  }
  TerminalObserver observer;
  UndoOptions options;
  if (command.firstFormat) options.firstFormat = FirstFormatJournals::read;
  const UndoSummary summary = undoRun(journal, dataFolder, observer, options);
  observer.finish();
  switch (summary.problem) {
    case UndoProblem::none:
      break;
    case UndoProblem::missing:
      return usageError(words(captions::cliNoSuchJournal(), {shownText(journal)}));
    case UndoProblem::notAJournal:
      return usageError(words(captions::cliNotAJournal(), {shownText(journal)}));
    case UndoProblem::notAuthentic:
      return usageError(words(captions::cliJournalNotAuthentic(), {shownText(journal)}));
    case UndoProblem::noKey:
      printError(words(captions::journalNoKey(), {shownText(journalKeyPath(dataFolder))}));
      return kExitFailed;
    case UndoProblem::firstFormat:
      return usageError(words(captions::journalFirstFormat(), {shownText(journal)}));
    case UndoProblem::tooLarge:
      return usageError(words(captions::journalTooLarge(), {shownText(journal)}));
  }
  if (summary.finishing) write(stdout, words(captions::cliFinishingUndo()) + "\n");
  const bool redone = summary.kind == JournalKind::redo;
  write(stdout, words(redone ? captions::cliRedoDone() : captions::cliUndoDone(),
                      {shownText(summary.journal), Text::fromInteger(summary.undone),
                       Text::fromInteger(summary.left)}) +
                    "\n");
  if (!summary.undoJournal.empty())
    write(stdout, words(captions::cliUndoJournalLine(), {shownText(summary.undoJournal)}) + "\n");
  return summary.left == 0 ? kExitOk : kExitFailed;
}

}  // namespace idr::cli
