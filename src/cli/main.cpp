// idcard-renamer: lists picture folders, renames portraits after recognised identity cards, and
// recognises single pictures, from the command line.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/terminal_output.h"
#include "cli/usage.h"
#include "platform/core_dumps.h"
#include "platform/memory_reuse.h"
#include "workflow/captions.h"
#include "workflow/card_engines.h"
#include "workflow/run_defaults.h"

namespace {

namespace captions = idr::captions;

// Copies the default suffix list into strings for the `oneOf` check and the help's choice list;
// `list` and `batch` start from its first entry.
std::vector<std::string> suffixChoices() {
  return {idr::defaults::kPictureSuffixes.begin(), idr::defaults::kPictureSuffixes.end()};
}

// The engine names in the registry's order. Both the `--engine` check and its help text use this
// list, so the help shows exactly the names the check accepts.
std::vector<std::string> engineNameList() {
  std::vector<std::string> names;
  for (const idr::CardEngineEntry& entry : idr::cardEngines()) names.emplace_back(entry.name);
  return names;
}

std::string words(const idr::Text& caption) {
  return idr::cli::toUtf8(caption);
}

// The help line of an optional flag with its default filled in. The bound strings start empty, so
// `capture_default_str` would show nothing; the default comes from the run defaults instead.
std::string withDefault(const idr::Text& caption, const char* utf8Default) {
  return words(idr::captions::filled(caption, {idr::cli::fromArgument(utf8Default)}));
}

// The callback writes into `engine` by reference, so the EngineOptions must live until parsing is
// over; in `main` they live inside the command structs for the whole program.
void addEngine(CLI::App* command, idr::cli::EngineOptions& engine) {
  command
      ->add_option_function<std::string>(
          "--engine",
          // The check below lets through only the names, in any case.
          [&engine](const std::string& name) { engine.choice = idr::cardEngineNamed(name); },
          words(captions::cliEngine()))
      ->check(idr::cli::oneOf(engineNameList(), true))
      ->type_name(idr::cli::choiceList(engineNameList()));
  command->add_option("--models", engine.modelFolder, words(captions::cliModels()));
}

void addService(CLI::App* command, idr::cli::ServiceOptions& service) {
  // `capture_default_str` puts the preset `kDefaultServiceUrl` in the help text.
  command->add_option("--service-url", service.serviceUrl, words(captions::cliServiceUrl()))
      ->capture_default_str();
  // A CA file that is not an existing file fails at parse time and exits with kExitUsage.
  command->add_option("--ca-file", service.caFile, words(captions::cliCaFile()))
      ->check(idr::cli::existingFile());
}

// What `batch` takes in forms of its own before it becomes a BatchCommand.
struct BatchFlags {
  // Kept as text until `applyBatchFlags`; the `--order` check allows only "id-first" and
  // "name-first".
  std::string order = "id-first";
  std::string idKeyword, portraitKeyword, separator;
  // `applyBatchFlags` reads these options' `count()` to tell a flag given as an empty string from
  // a flag not given; only a given flag overrides the window's defaults.
  CLI::Option* idKeywordOption = nullptr;
  CLI::Option* portraitOption = nullptr;
  CLI::Option* separatorOption = nullptr;
  bool dryRun = false;
  bool shrinkCards = false;
  bool forceRoster = false;
};

// `set_help_flag()` with no arguments drops the help flag CLI11 already made; the second call adds
// it again with the caption, after the group is set.
CLI::App* addCommand(CLI::App& app, const char* name, const idr::Text& description) {
  CLI::App* command = app.add_subcommand(name, words(description));
  command->group(words(captions::cliCommands()));
  // The command made its help flag before it could take the group of its options.
  command->set_help_flag();
  command->set_help_flag("-h,--help", words(captions::cliHelpFlag()));
  return command;
}

CLI::App* addList(CLI::App& app, idr::cli::ListCommand& list) {
  CLI::App* listApp = addCommand(app, "list", captions::cliListCommand());
  listApp
      ->add_option(words(captions::cliFolderArgument()), list.folder,
                   words(captions::cliListFolder()))
      ->required();
  listApp->add_option("--suffix", list.suffix, words(captions::cliSuffix()))
      ->check(idr::cli::oneOf(suffixChoices()))
      ->type_name(idr::cli::choiceList(suffixChoices()))
      ->capture_default_str();
  return listApp;
}

// The two `needs` calls turn a lone `--api-key` or `--secret-key` into a parse error. `givenKeys`
// in commands.cpp checks the environment for the same kind of half pair.
void addBatchKeys(CLI::App* batchApp, idr::cli::BatchCommand& batch) {
  CLI::Option* apiKey =
      batchApp->add_option("--api-key", batch.apiKey, words(captions::cliApiKey()));
  CLI::Option* secretKey =
      batchApp->add_option("--secret-key", batch.secretKey, words(captions::cliSecretKey()));
  apiKey->needs(secretKey);
  secretKey->needs(apiKey);
  batchApp->add_option("--settings", batch.settingsFile, words(captions::cliSettings()));
}

// How the new names are made: the suffix, the keywords, the separator and the order.
void addBatchNaming(CLI::App* batchApp, idr::cli::BatchCommand& batch, BatchFlags& flags) {
  batchApp->add_option("--suffix", batch.suffix, words(captions::cliSuffix()))
      ->check(idr::cli::oneOf(suffixChoices()))
      ->type_name(idr::cli::choiceList(suffixChoices()))
      ->capture_default_str();
  flags.idKeywordOption =
      batchApp->add_option("--id-keyword", flags.idKeyword,
                           withDefault(captions::cliIdKeyword(), idr::defaults::kIdKeywordUtf8));
  flags.portraitOption = batchApp->add_option(
      "--portrait-keyword", flags.portraitKeyword,
      withDefault(captions::cliPortraitKeyword(), idr::defaults::kPortraitKeywordUtf8));
  flags.separatorOption =
      batchApp->add_option("--separator", flags.separator,
                           withDefault(captions::cliSeparator(), idr::defaults::kSeparator));
  batchApp->add_option("--order", flags.order, words(captions::cliOrder()))
      ->check(idr::cli::oneOf({"id-first", "name-first"}))
      ->type_name(idr::cli::choiceList({"id-first", "name-first"}))
      ->capture_default_str();
}

// Where the results go and what else the run does: copies, pace, journals, the roster.
void addBatchRun(CLI::App* batchApp, idr::cli::BatchCommand& batch, BatchFlags& flags) {
  batchApp->add_option("--sur-dir", batch.surDir, words(captions::cliSurDir()));
  batchApp->add_option("--qps", batch.requestsPerSecond, words(captions::cliQps()))
      ->check(idr::cli::inRange(0, 1000))
      ->capture_default_str();
  // Checked only when given; with no `--jobs` the command keeps 0, which means the count comes
  // from the request limit.
  batchApp->add_option("--jobs", batch.jobs, words(captions::cliJobs()))
      ->check(idr::cli::inRange(1, 64));
  batchApp->add_flag("--dry-run", flags.dryRun, words(captions::cliDryRun()));
  batchApp->add_flag("--shrink-cards", flags.shrinkCards, words(captions::cliShrinkCards()));
  batchApp->add_option("--keep-days", batch.keepDays, words(captions::cliKeepDays()))
      ->check(idr::cli::inRange(0, idr::defaults::kMaxKeepDays))
      ->capture_default_str();
  // `--force` is accepted only together with `--roster`; `applyBatchFlags` turns it into
  // ExistingRoster::replace.
  CLI::Option* rosterOption =
      batchApp->add_option("--roster", batch.roster, words(captions::cliRoster()));
  batchApp->add_flag("--force", flags.forceRoster, words(captions::cliForce()))
      ->needs(rosterOption);
}

// Options bind to both `batch` and `flags`, so both must outlive parsing; `main` holds them until
// `applyBatchFlags` and `runBatch`.
CLI::App* addBatch(CLI::App& app, idr::cli::BatchCommand& batch, BatchFlags& flags) {
  CLI::App* batchApp = addCommand(app, "batch", captions::cliBatchCommand());
  batchApp
      ->add_option(words(captions::cliFolderArgument()), batch.folder,
                   words(captions::cliBatchFolder()))
      ->required();
  addBatchKeys(batchApp, batch);
  addBatchNaming(batchApp, batch, flags);
  addBatchRun(batchApp, batch, flags);
  addService(batchApp, batch.service);
  addEngine(batchApp, batch.engine);
  return batchApp;
}

// The parsed flags in the command's own terms; options not given keep the command's defaults.
void applyBatchFlags(const BatchFlags& flags, idr::cli::BatchCommand& batch) {
  // Example: "--order name-first" gives NameOrder::nameFirst; no flag leaves "id-first", which
  // gives numberFirst.
  batch.order =
      flags.order == "name-first" ? idr::NameOrder::nameFirst : idr::NameOrder::numberFirst;
  batch.mode = flags.dryRun ? idr::RunMode::dryRun : idr::RunMode::changeFiles;
  // `count()` is meaningful only after `app.parse`, so this function has to run after parsing.
  if (flags.idKeywordOption->count() > 0) batch.idKeyword = flags.idKeyword;
  if (flags.portraitOption->count() > 0) batch.portraitKeyword = flags.portraitKeyword;
  if (flags.separatorOption->count() > 0) batch.separator = flags.separator;
  // The flag is a plain bool; setting it chooses shrinkWide, and leaving it off keeps the cards as
  // they are.
  batch.shrinkCards = flags.shrinkCards ? idr::CardShrink::shrinkWide : idr::CardShrink::keep;
  batch.existingRoster =
      flags.forceRoster ? idr::cli::ExistingRoster::replace : idr::cli::ExistingRoster::keep;
}

CLI::App* addRecognize(CLI::App& app, idr::cli::RecognizeCommand& recognize) {
  CLI::App* recognizeApp = addCommand(app, "recognize", captions::cliRecognizeCommand());
  recognizeApp
      ->add_option(words(captions::cliFileArgument()), recognize.file,
                   words(captions::cliRecognizeFile()))
      ->required();
  // The same paired-key rule as for `batch`. With no keys at all, `runRecognize` falls back to the
  // built-in pair for the cloud engine.
  CLI::Option* apiKeyOption = recognizeApp->add_option("--api-key", recognize.apiKey,
                                                       words(captions::cliRecognizeApiKey()));
  CLI::Option* secretKeyOption = recognizeApp->add_option("--secret-key", recognize.secretKey,
                                                          words(captions::cliRecognizeSecretKey()));
  apiKeyOption->needs(secretKeyOption);
  secretKeyOption->needs(apiKeyOption);
  addService(recognizeApp, recognize.service);
  addEngine(recognizeApp, recognize.engine);
  return recognizeApp;
}

// The journal is positional and optional; left empty, `runUndo` picks the latest run not yet
// undone.
CLI::App* addUndo(CLI::App& app, idr::cli::UndoCommand& undo) {
  CLI::App* undoApp = addCommand(app, "undo", captions::cliUndoCommand());
  undoApp->add_option(words(captions::cliJournalArgument()), undo.journal,
                      words(captions::cliUndoJournal()));
  undoApp->add_flag("--list", undo.list, words(captions::cliUndoList()));
  undoApp->add_flag("--redo", undo.redo, words(captions::cliUndoRedo()));
  undoApp->add_flag("--first-format", undo.firstFormat, words(captions::cliUndoFirstFormat()));
  return undoApp;
}

// Shares UndoCommand with `undo` but offers no `--list`, `--redo` or `--first-format`. Those stay
// false, except `redo`, which `main` sets before parsing.
CLI::App* addRedo(CLI::App& app, idr::cli::UndoCommand& redo) {
  CLI::App* redoApp = addCommand(app, "redo", captions::cliRedoCommand());
  redoApp->add_option(words(captions::cliJournalArgument()), redo.journal,
                      words(captions::cliRedoJournal()));
  return redoApp;
}

// The command the arguments named ("idcard-renamer batch"), for the hint at its help.
std::string commandNamed(const CLI::App& app) {
  // An empty filter returns every subcommand; the first one that parsed names the command in the
  // hint.
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->parsed()) return app.get_name() + " " + command->get_name();
  }
  // When parsing failed before any subcommand matched, the hint points at the program's own help.
  return app.get_name();
}

}  // namespace

// Usage errors come back from CLI11 as exit codes; any other exception ends the program with its
// message, which is what it should do.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  using namespace idr::cli;
  // Before anything secret is in memory: no crash may write the keys or ID data to a core file.
  idr::disableCoreDumps();
  idr::keepFreedMemoryForReuse();
  prepareTerminal();
  CLI::App app{words(captions::cliDescription())};
  prepareHelp(app);
  // Exactly one subcommand must be named, so a run with none, or with two, becomes a ParseError
  // and exits with kExitUsage.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("idcard-renamer ") + IDR_VERSION,
                       words(captions::cliVersionFlag()));

  ListCommand list;
  CLI::App* listApp = addList(app, list);
  BatchCommand batch;
  BatchFlags batchFlags;
  CLI::App* batchApp = addBatch(app, batch, batchFlags);
  RecognizeCommand recognize;
  addRecognize(app, recognize);
  UndoCommand undo;
  CLI::App* undoApp = addUndo(app, undo);
  UndoCommand redo;
  // Set before parsing, because `redo` has no flag of its own that could set it.
  redo.redo = true;
  CLI::App* redoApp = addRedo(app, redo);

  try {
    // Arguments are taken as UTF-8 strings before CLI11 sees them, so the values reach the
    // commands in one encoding.
    std::vector<std::string> arguments = utf8Arguments(argc, argv);
    app.parse(arguments);
  } catch (const CLI::Success& done) {
    // `exit` prints the help or the version text that CLI11 prepared in the Success exception.
    app.exit(done);  // --help and --version
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // The error text names the subcommand that parsed, so the user is pointed at that command's
    // help.
    write(stderr, usageErrorText(error, commandNamed(app)));
    return kExitUsage;
  }

  if (listApp->parsed()) return runList(list);
  if (batchApp->parsed()) {
    // The batch flags become BatchCommand fields only now, after parsing has set the options'
    // counts.
    applyBatchFlags(batchFlags, batch);
    return runBatch(batch);
  }
  if (undoApp->parsed()) return runUndo(undo);
  if (redoApp->parsed()) return runUndo(redo);
  // `require_subcommand(1)` guarantees one subcommand parsed; with the other four ruled out, only
  // `recognize` is left.
  return runRecognize(recognize);
}
