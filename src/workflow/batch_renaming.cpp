#include "workflow/batch_renaming.h"

#include <algorithm>

#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "platform/program_folder.h"
#include "workflow/captions.h"
#include "workflow/card_recognition.h"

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
            const Text& surFolder, const StopFlag& stop)
      : options_(options),
        reader_(reader),
        observer_(observer),
        suffix_(options.suffix),
        surFolder_(surFolder),
        stop_(stop) {}

  // True when the portrait was renamed (or had been by an earlier run) and copied.
  bool handle(const Text& path) {
    report_ = PersonReport{};
    report_.card = path;
    const bool dryRun = options_.mode == RunMode::dryRun;
    const bool downscale = !dryRun && options_.engine == CardEngine::cloud;
    const RecognitionOutcome outcome =
        recognizeCardPicture(path, reader_, {options_.order, options_.separator},
                             downscale ? PictureRewrite::downscaleWide : PictureRewrite::leaveAsIs,
                             ResultCopy::none, observer_, stop_);
    const Text result = outcome.resultText.replaced("\r\n", "");
    if (!outcome.recognised()) {
      const bool nothing = outcome.number.empty() && outcome.name.empty();
      return fail(nothing ? path : result, outcome.failure);
    }
    if (!usableAsFileName(result, options_.separator))
      return fail(result, captions::reasonUnsafeName());

    const Text folder = folderOf(path);
    const Text portrait = folder + options_.portraitKeyword + suffix_;
    const Text renamed = folder + result + suffix_;
    const Text copy = surFolder_ + pathSeparatorText() + result + suffix_;
    report_.portrait = portrait;
    report_.newPath = renamed;
    report_.copyPath = copy;
    const bool portraitThere = fileExists(portrait);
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

    if (!createFolders(surFolder_)) return fail(result, captions::reasonSurFolderMissing());
    bool renamedNow = false;
    if (portraitThere) {
      switch (renameWithoutReplacing(portrait, renamed)) {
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
    if (!copyFileReplacing(renamed, copy)) {
      // Nothing is left half done: the portrait gets its old name back.
      if (renamedNow) renameWithoutReplacing(renamed, portrait);
      return fail(result, captions::reasonCopyFailed());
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
  const Text surFolder = options.copyFolder.empty() ? defaultSurFolder() : options.copyFolder;
  PersonRun person(options, reader, observer, surFolder, stop);

  const Text key = options.idKeyword + options.suffix;
  BatchProgress progress;
  for (const Text& path : rows) progress.total += nameOf(path) == key ? 1 : 0;

  for (const Text& path : rows) {
    if (nameOf(path) != key) continue;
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
  return summary;
}

}  // namespace idr
