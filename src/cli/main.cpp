// idcard-renamer: lists picture folders, renames portraits after recognised identity cards, and
// recognises single pictures, from the command line.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/terminal_output.h"
#include "platform/core_dumps.h"
#include "platform/memory_reuse.h"
#include "workflow/card_engines.h"
#include "workflow/run_defaults.h"

namespace {

std::vector<std::string> suffixChoices() {
  return {idr::defaults::kPictureSuffixes.begin(), idr::defaults::kPictureSuffixes.end()};
}

std::vector<std::string> engineNameList() {
  std::vector<std::string> names;
  for (const idr::CardEngineEntry& entry : idr::cardEngines()) names.emplace_back(entry.name);
  return names;
}

std::string withDefault(const char* what, const char* utf8Default) {
  return std::string(what) + " (" + utf8Default + ")";
}

void addEngine(CLI::App* command, idr::cli::EngineOptions& engine) {
  command
      ->add_option_function<std::string>(
          "--engine",
          // The check below lets through only the names, in any case.
          [&engine](const std::string& name) { engine.choice = idr::cardEngineNamed(name); },
          "offline or cloud (default: cloud when keys are given by flags or "
          "IDR_API_KEY and IDR_SECRET_KEY, else offline)")
      ->check(CLI::IsMember(engineNameList(), CLI::ignore_case))
      ->type_name("NAME");
  command->add_option("--models", engine.modelFolder,
                      "folder of the offline engine's models (default: "
                      "../share/idcard-renamer/models beside the program, then "
                      "/usr/share/idcard-renamer/models)");
}

void addService(CLI::App* command, idr::cli::ServiceOptions& service) {
  command->add_option("--service-url", service.serviceUrl, "base address of the OCR service")
      ->capture_default_str();
  command->add_option("--ca-file", service.caFile, "PEM file of certificates to trust")
      ->check(CLI::ExistingFile);
}

// What `batch` takes in forms of its own before it becomes a BatchCommand.
struct BatchFlags {
  std::string order = "id-first";
  std::string idKeyword, portraitKeyword, separator;
  CLI::Option* idKeywordOption = nullptr;
  CLI::Option* portraitOption = nullptr;
  CLI::Option* separatorOption = nullptr;
  bool dryRun = false;
  bool shrinkCards = false;
  bool forceRoster = false;
};

CLI::App* addList(CLI::App& app, idr::cli::ListCommand& list) {
  CLI::App* listApp = app.add_subcommand("list", "print the pictures a listing of FOLDER finds");
  listApp->add_option("FOLDER", list.folder, "folder to list")->required();
  listApp->add_option("--suffix", list.suffix, "picture suffix")
      ->check(CLI::IsMember(suffixChoices()))
      ->capture_default_str();
  return listApp;
}

void addBatchKeys(CLI::App* batchApp, idr::cli::BatchCommand& batch) {
  CLI::Option* apiKey = batchApp->add_option(
      "--api-key", batch.apiKey,
      "API key of the OCR service (visible to other users of this machine; prefer IDR_API_KEY "
      "or the settings file)");
  CLI::Option* secretKey =
      batchApp->add_option("--secret-key", batch.secretKey,
                           "secret key of the OCR service (prefer IDR_SECRET_KEY or the "
                           "settings file)");
  apiKey->needs(secretKey);
  secretKey->needs(apiKey);
  batchApp->add_option("--settings", batch.settingsFile,
                       "settings file with api_key = ... and secret_key = ..., readable by you "
                       "alone (default: ~/.config/idcard-renamer/settings)");
}

// How the new names are made: the suffix, the keywords, the separator and the order.
void addBatchNaming(CLI::App* batchApp, idr::cli::BatchCommand& batch, BatchFlags& flags) {
  batchApp->add_option("--suffix", batch.suffix, "picture suffix")
      ->check(CLI::IsMember(suffixChoices()))
      ->capture_default_str();
  flags.idKeywordOption = batchApp->add_option(
      "--id-keyword", flags.idKeyword,
      withDefault("name of identity-card pictures", idr::defaults::kIdKeywordUtf8));
  flags.portraitOption =
      batchApp->add_option("--portrait-keyword", flags.portraitKeyword,
                           withDefault("name of portraits", idr::defaults::kPortraitKeywordUtf8));
  flags.separatorOption =
      batchApp->add_option("--separator", flags.separator,
                           withDefault("text between number and name", idr::defaults::kSeparator));
  batchApp->add_option("--order", flags.order, "number or name first")
      ->check(CLI::IsMember({"id-first", "name-first"}))
      ->capture_default_str();
}

// Where the results go and what else the run does: copies, pace, journals, the roster.
void addBatchRun(CLI::App* batchApp, idr::cli::BatchCommand& batch, BatchFlags& flags) {
  batchApp->add_option("--sur-dir", batch.surDir,
                       "where renamed portraits are copied (default: sur beside the program)");
  batchApp
      ->add_option("--qps", batch.requestsPerSecond,
                   "the account's limit of card requests per second (0: none)")
      ->check(CLI::Range(0, 1000))
      ->capture_default_str();
  batchApp->add_option("--jobs", batch.jobs, "cards read at the same time (default: from --qps)")
      ->check(CLI::Range(1, 64));
  batchApp->add_flag("--dry-run", flags.dryRun, "recognise and print, change no file");
  batchApp->add_flag("--shrink-cards", flags.shrinkCards,
                     "after a person is done, rewrite a card photo wider than 480 pixels as a "
                     "480 x 302 JPEG (the original is kept for undo)");
  batchApp
      ->add_option("--keep-days", batch.keepDays,
                   "days that run journals and the originals they keep stay for undo; older "
                   "ones are removed when a run starts (0: kept for ever)")
      ->check(CLI::Range(0, idr::defaults::kMaxKeepDays))
      ->capture_default_str();
  CLI::Option* rosterOption =
      batchApp->add_option("--roster", batch.roster,
                           "also write a roster of every person (name, sex, ethnicity, birth date, "
                           "address, number, new file name, result) to FILE.xlsx or FILE.csv; with "
                           "--dry-run, the preview's");
  batchApp->add_flag("--force", flags.forceRoster, "replace the --roster file if it exists")
      ->needs(rosterOption);
}

CLI::App* addBatch(CLI::App& app, idr::cli::BatchCommand& batch, BatchFlags& flags) {
  CLI::App* batchApp =
      app.add_subcommand("batch", "recognise every identity card under FOLDER, rename portraits");
  batchApp->add_option("FOLDER", batch.folder, "folder of person folders")->required();
  addBatchKeys(batchApp, batch);
  addBatchNaming(batchApp, batch, flags);
  addBatchRun(batchApp, batch, flags);
  addService(batchApp, batch.service);
  addEngine(batchApp, batch.engine);
  return batchApp;
}

// The parsed flags in the command's own terms; options not given keep the command's defaults.
void applyBatchFlags(const BatchFlags& flags, idr::cli::BatchCommand& batch) {
  batch.order =
      flags.order == "name-first" ? idr::NameOrder::nameFirst : idr::NameOrder::numberFirst;
  batch.mode = flags.dryRun ? idr::RunMode::dryRun : idr::RunMode::changeFiles;
  if (flags.idKeywordOption->count() > 0) batch.idKeyword = flags.idKeyword;
  if (flags.portraitOption->count() > 0) batch.portraitKeyword = flags.portraitKeyword;
  if (flags.separatorOption->count() > 0) batch.separator = flags.separator;
  batch.shrinkCards = flags.shrinkCards ? idr::CardShrink::shrinkWide : idr::CardShrink::keep;
  batch.existingRoster =
      flags.forceRoster ? idr::cli::ExistingRoster::replace : idr::cli::ExistingRoster::keep;
}

CLI::App* addRecognize(CLI::App& app, idr::cli::RecognizeCommand& recognize) {
  CLI::App* recognizeApp =
      app.add_subcommand("recognize", "recognise one identity-card picture, print the result");
  recognizeApp->add_option("FILE", recognize.file, "picture file")->required();
  CLI::Option* apiKeyOption =
      recognizeApp->add_option("--api-key", recognize.apiKey, "API key (default: built in)");
  CLI::Option* secretKeyOption = recognizeApp->add_option("--secret-key", recognize.secretKey,
                                                          "secret key (default: built in)");
  apiKeyOption->needs(secretKeyOption);
  secretKeyOption->needs(apiKeyOption);
  addService(recognizeApp, recognize.service);
  addEngine(recognizeApp, recognize.engine);
  return recognizeApp;
}

CLI::App* addUndo(CLI::App& app, idr::cli::UndoCommand& undo) {
  CLI::App* undoApp = app.add_subcommand(
      "undo", "reverse the changes of a run (default: the last one), where files are unchanged");
  undoApp->add_option("JOURNAL", undo.journal, "journal of the run to undo");
  undoApp->add_flag("--list", undo.list, "list the runs (time, folder, changes, undone or not)");
  return undoApp;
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
  CLI::App app{"Renames portrait photos after the identity cards beside them."};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("idcard-renamer ") + IDR_VERSION);

  ListCommand list;
  CLI::App* listApp = addList(app, list);
  BatchCommand batch;
  BatchFlags batchFlags;
  CLI::App* batchApp = addBatch(app, batch, batchFlags);
  RecognizeCommand recognize;
  addRecognize(app, recognize);
  UndoCommand undo;
  CLI::App* undoApp = addUndo(app, undo);

  try {
    std::vector<std::string> arguments = utf8Arguments(argc, argv);
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }

  if (listApp->parsed()) return runList(list);
  if (batchApp->parsed()) {
    applyBatchFlags(batchFlags, batch);
    return runBatch(batch);
  }
  if (undoApp->parsed()) return runUndo(undo);
  return runRecognize(recognize);
}
