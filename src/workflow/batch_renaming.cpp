#include "workflow/batch_renaming.h"

#include <algorithm>

#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "platform/program_folder.h"
#include "workflow/captions.h"
#include "workflow/card_recognition.h"
#include "workflow/chosen_folder.h"
#include "workflow/journaled_changes.h"
#include "workflow/run_defaults.h"
#include "workflow/run_journal.h"

namespace idr {

namespace {

// The file name part of a row: after its last separator, found character by character.
Text nameOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 0 ? path.mid(cut + 1) : path;
}

// The folder of a row with its trailing separator; empty for a bare name.
Text folderOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 0 ? path.left(cut) : Text();
}

// The recognised text comes from the network; it names a file only when it cannot reach outside
// the folder or trip the file system.
bool usableAsFileName(const Text& result, const Text& separator) {
  if (result.empty() || result == separator) return false;
  for (int i = 1; i <= result.length(); ++i) {
    const auto byte = result.byteAt(i);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  for (const char* forbidden : {"\\", "/", ":", "*", "?", "\"", "<", ">", "|", ".."}) {
    if (result.contains(forbidden)) return false;
  }
  return !result.contains(pathSeparatorText());
}

// Lone CR or LF left in a result or a reason would break the log's lines.
Text shownInLog(const Text& text) {
  return text.replaced("\r", " ").replaced("\n", " ");
}

class PersonRun {
 public:
  PersonRun(const RunOptions& options, CardReader& reader, RunObserver& observer,
            const Text& surFolder, RunJournal& journal, const StopFlag& stop)
      : options_(options),
        reader_(reader),
        observer_(observer),
        suffix_(options.suffix),
        surFolder_(surFolder),
        journal_(journal),
        stop_(stop) {}

  // True when the portrait was renamed (or had been by an earlier run) and copied.
  bool handle(const Text& path) {
    report_ = PersonReport{};
    report_.card = path;
    const bool dryRun = options_.mode == RunMode::dryRun;
    const Text folder = folderOf(path);
    // A run killed while it wrote left its temporary beside the file: this run clears it away.
    if (!dryRun) removeLeftoverTemporaries(folder);
    const RecognitionOutcome outcome =
        recognizeCardPicture(path, reader_, {options_.order, options_.separator},
                             PictureRewrite::leaveAsIs, ResultCopy::none, observer_, stop_);
    const Text result = outcome.resultText.replaced("\r\n", "");
    if (!outcome.recognised()) {
      const bool nothing = outcome.number.empty() && outcome.name.empty();
      return fail(nothing ? path : result, outcome.failure);
    }
    if (!usableAsFileName(result, options_.separator))
      return fail(result, captions::reasonUnsafeName());

    Text portraitName;
    const PortraitLookup lookup =
        findPortrait(folder, options_.portraitKeyword, suffix_, portraitName);
    if (lookup == PortraitLookup::ambiguous)
      return fail(result, captions::reasonPortraitAmbiguous());
    const bool portraitThere = lookup == PortraitLookup::found;
    const Text portrait = folder + portraitName;
    const Text renamedName = result + suffix_;
    const Text renamed = folder + renamedName;
    const Text copy = surFolder_ + pathSeparatorText() + renamedName;
    report_.portrait = portrait;
    report_.newPath = renamed;
    report_.copyPath = copy;
    // A portrait renamed by an earlier run only has its copy refreshed, so a run can be repeated.
    if (!portraitThere && !fileExists(renamed))
      return fail(result, captions::reasonPortraitMissing());
    if (portraitThere && fileExists(renamed)) return fail(result, captions::reasonTargetExists());

    if (dryRun) {
      const Text plan = portraitThere ? portrait + captions::logDryRunRename() + renamed +
                                            captions::logDryRunThenCopy() + copy
                                      : renamed + captions::logDryRunCopy() + copy;
      log(result + captions::logDryRunPrefix() + plan);
      report(PersonOutcome::planned);
      return true;
    }

    // Nothing is changed that the journal cannot record, or the change could not be undone.
    if (!journal_.ready()) return fail(result, captions::reasonJournalUnwritable());
    if (!createFolders(surFolder_)) return fail(result, captions::reasonSurFolderMissing());
    removeLeftoverTemporaries(surFolder_);
    bool renamedNow = false;
    if (portraitThere) {
      switch (renameJournaled(folder, portraitName, renamedName, journal_)) {
        case RenameOutcome::renamed:
          renamedNow = true;
          break;
        case RenameOutcome::targetExists:
          return fail(result, captions::reasonTargetExists());
        case RenameOutcome::sourceMissing:
          return fail(result, captions::reasonPortraitMissing());
        case RenameOutcome::failed:
          return fail(result, captions::reasonRenameFailed());
      }
    }
    if (!copyJournaled(renamed, copy, folder, journal_)) {
      // Nothing is left half done: the portrait gets its old name back.
      if (renamedNow) renameJournaled(folder, renamedName, portraitName, journal_);
      return fail(result, captions::reasonCopyFailed());
    }
    // Only now, with the person done, may the card picture become smaller.
    if (options_.shrinkCards == CardShrink::shrinkWide &&
        shrinkCardJournaled(path, folder, journal_) == CardShrinkOutcome::failed) {
      log(result + captions::logSucceeded() + captions::logCardNotShrunk());
      report(PersonOutcome::renamed);
      return true;
    }
    log(result + captions::logSucceeded());
    report(PersonOutcome::renamed);
    return true;
  }

 private:
  bool fail(const Text& shown, const Text& reason) {
    // The reason may be the service's own message, which can hold line breaks too.
    log(shownInLog(shown + captions::logFailedPrefix() + reason));
    report_.reason = shownInLog(reason);
    report(PersonOutcome::failed);
    return false;
  }
  void log(const Text& line) { observer_.logLine(line); }
  void report(PersonOutcome outcome) {
    report_.outcome = outcome;
    observer_.personReported(report_);
  }

  const RunOptions& options_;
  CardReader& reader_;
  RunObserver& observer_;
  Text suffix_;
  Text surFolder_;
  RunJournal& journal_;
  const StopFlag& stop_;
  PersonReport report_;  // of the person in hand
};

}  // namespace

Text defaultSurFolder() {
  return programFolder() + pathSeparatorText() + "sur";
}

BatchSummary runBatchRenaming(const std::vector<Text>& rows, const RunOptions& options,
                              CardReader& reader, RunObserver& observer, const StopFlag& stop) {
  BatchSummary summary;
  const Text dataFolder = dataFolderFor(options.dataFolder);
  summary.copyFolder = copyFolderFor(options.copyFolder, dataFolder);
  RunJournal journal(dataFolder, RunJournal::Kind::run);
  PersonRun person(options, reader, observer, summary.copyFolder, journal, stop);

  // Card pictures are found by name, ASCII letter case aside and ".jpeg" for ".jpg".
  auto isCard = [&options](const Text& path) {
    return defaults::isNamed(nameOf(path), options.idKeyword, options.suffix);
  };
  BatchProgress progress;
  for (const Text& path : rows) progress.total += isCard(path) ? 1 : 0;

  for (const Text& path : rows) {
    if (!isCard(path)) continue;
    if (stop.requested()) {
      summary.stopped = true;
      break;
    }
    ++summary.persons;
    if (person.handle(path)) {
      ++summary.succeeded;
    } else {
      ++summary.failed;
    }
    ++progress.done;
    progress.total = std::max(progress.total, progress.done);
    observer.progress(progress);
  }
  if (journal.used()) summary.journal = journal.path();
  return summary;
}

}  // namespace idr
