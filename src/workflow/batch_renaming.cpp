#include "workflow/batch_renaming.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>

#include "picture/picture.h"
#include "picture/picture_bytes.h"
#include "platform/content_hash.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/folder_tree.h"
#include "platform/held_folder.h"
#include "platform/native_path.h"
#include "text/encodings.h"
#include "text/format_controls.h"
#include "workflow/captions.h"
#include "workflow/card_recognition.h"
#include "workflow/card_rows.h"
#include "workflow/chosen_folder.h"
#include "workflow/journal_cleanup.h"
#include "workflow/journaled_changes.h"
#include "workflow/ordered_reads.h"
#include "workflow/person_lines.h"
#include "workflow/roster.h"
#include "workflow/run_defaults.h"
#include "workflow/run_journal.h"
#include "workflow/run_plan.h"

namespace idr {

namespace {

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

// The folder that holds all of `folders` (absolute, without trailing separators).
Text commonFolder(const std::vector<Text>& folders) {
  if (folders.empty()) return {};
  std::string common = folders.front().str();
  for (const Text& folder : folders) {
    const std::string& s = folder.str();
    std::size_t same = 0;
    while (same < common.size() && same < s.size() && common[same] == s[same]) ++same;
    // Back to a whole folder name.
    const bool whole = same == common.size() && (same == s.size() || s[same] == kPathSeparator);
    if (!whole) {
      const std::size_t cut = common.rfind(kPathSeparator, same);
      same = cut == std::string::npos ? 0 : cut;
    }
    common.resize(same);
  }
  return Text(common.empty() ? std::string(1, kPathSeparator) : common);
}

// Lone CR or LF left in a result or a reason would break the log's lines; a bidi override or
// another format character from a reply could make the line read otherwise.
Text shownInLog(const Text& text) {
  return formatControlsShown(text.replaced("\r", " ").replaced("\n", " "));
}

// Number, separator and name in the chosen order, and nothing else: the lines that the result
// text shows after them are whatever else the reply held, and never name a file.
Text fileStemOf(const RecognitionOutcome& outcome, const RunOptions& options) {
  switch (options.order) {
    case NameOrder::numberFirst:
      return outcome.number + options.separator + outcome.name;
    case NameOrder::nameFirst:
      return outcome.name + options.separator + outcome.number;
    case NameOrder::unselected:
      break;
  }
  return outcome.resultText.replaced("\r\n", "");
}

RunStop stopOf(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::badKeys:
    case ReadFailure::refusedKeys:
      return RunStop::refusedKeys;
    case ReadFailure::quota:
      return RunStop::quota;
    case ReadFailure::rateLimit:
      return RunStop::rateLimited;
    default:
      return RunStop::none;
  }
}

Text stopReason(RunStop stop) {
  switch (stop) {
    case RunStop::none:
      return {};
    case RunStop::cancelled:
      return captions::stopCancelled();
    case RunStop::refusedKeys:
      return captions::stopRefusedKeys();
    case RunStop::quota:
      return captions::stopQuota();
    case RunStop::serviceUnavailable:
      return captions::stopServiceUnavailable();
    case RunStop::rateLimited:
      return captions::stopRateLimited();
  }
  return {};
}

class PersonRun {
 public:
  PersonRun(const RunOptions& options, RunObserver& observer, const Text& surFolder,
            const Text& dataFolder, RunJournal& journal, const HeldFolder* root)
      : options_(options),
        observer_(observer),
        surFolder_(surFolder),
        dataFolder_(dataFolder),
        journal_(journal),
        root_(root) {}

  // True when the portrait was renamed (or had been by an earlier run) and copied.
  bool handle(const Text& path, const CardPictureRead& read) {
    startReport(path, read.reading);
    const bool dryRun = options_.mode == RunMode::dryRun;
    const Text folder = folderOf(path);
    // A run killed while it wrote left its temporary beside the file: this run clears it away.
    if (!dryRun) removeLeftoverTemporaries(folder);
    observer_.pictureOpened(read.picture);
    const RecognitionOutcome outcome =
        showCardRead(read, {options_.order, options_.separator}, ResultCopy::none, observer_);
    const Text result = fileStemOf(outcome, options_);
    report_.number = outcome.number;
    report_.name = outcome.name;
    report_.nameDoubt = nameDoubtOf(read.reading);
    if (!outcome.recognised()) {
      return fail(readStem(outcome.number, outcome.name, {options_.order, options_.separator}),
                  outcome.failure);
    }
    if (!usableAsFileName(result, options_.separator))
      return fail(result, captions::reasonUnsafeName());

    // One identity, one person: a second folder with the same card would take the first one's
    // names and replace its copy.
    const auto [first, added] = identities_.try_emplace(outcome.number, folder);
    if (!added) {
      return fail(result, captions::reasonSameNumberPrefix() +
                              folderUnderListed(first->second, options_.listedFolder));
    }

    std::optional<PortraitPlan> portrait = planPortrait(folder, result);
    if (!portrait) return false;
    if (dryRun) {
      const Text plan = portrait->there
                            ? portrait->path + captions::logDryRunRename() + portrait->renamed +
                                  captions::logDryRunThenCopy() + portrait->copy
                            : portrait->renamed + captions::logDryRunCopy() + portrait->copy;
      log(result + captions::logDryRunPrefix() + plan);
      report(PersonOutcome::planned);
      return true;
    }
    return change(path, result, *portrait, read.reading);
  }

  // A person the run stopped before: reported as not renamed, with the reason of the stop.
  void notAttempted(const Text& path, const Text& reason) {
    log(personNotAttemptedLine(reason, path, options_.listedFolder));
    report_ = PersonReport{};
    report_.card = path;
    report_.reason = reason;
    report_.attempt = PersonAttempt::notAttempted;
    report(PersonOutcome::failed);
  }

 private:
  // Where the person's portrait is and where it goes, checked before anything changes.
  struct PortraitPlan {
    Text folder;                     // the person's folder, with its trailing separator (or empty)
    std::optional<HeldFolder> held;  // the same folder, held: every file is reached through it
    Text name;                       // the portrait's name now
    Text path;                       // folder + name
    Text renamedName;                // its new name
    Text renamed;                    // folder + renamedName
    Text copy;                       // its copy in the copy folder
    bool there = false;              // false: renamed by an earlier run, only its copy is refreshed
    KnownContent content;
  };

  void startReport(const Text& path, const CardReading& reading) {
    report_ = PersonReport{};
    report_.card = path;
    report_.number = reading.number;
    report_.name = reading.name;
    report_.fields = reading.fields;
    report_.nameSource = reading.nameSource;
    report_.refusedFields = refusedFieldsOf(reading);
  }

  // The person's folder, reached from the run's folder with no link on the way: nothing when it
  // lies outside, or was swapped for a link since it was listed.
  std::optional<HeldFolder> holdPersonFolder(const Text& folder) const {
    if (root_ == nullptr) return std::nullopt;
    const std::optional<Text> real = canonicalFolder(folder.empty() ? Text(".") : folder);
    if (!real) return std::nullopt;
    const Text& top = root_->path();
    const Text prefix = top.endsWith(pathSeparatorText()) ? top : top + pathSeparatorText();
    if (*real == top) return HeldFolder::openBelow(*root_, Text());
    if (!real->startsWith(prefix)) return std::nullopt;
    return HeldFolder::openBelow(*root_, real->mid(prefix.length() + 1));
  }

  // The portrait to rename after `result`, or nothing when the person fails (already logged).
  std::optional<PortraitPlan> planPortrait(const Text& folder, const Text& result) {
    PortraitPlan plan;
    plan.folder = folder;
    plan.held = holdPersonFolder(folder);
    if (!plan.held) {
      fail(result, captions::reasonFolderNotHeld());
      return std::nullopt;
    }
    const HeldFolder& held = *plan.held;
    const PortraitLookup lookup =
        findPortrait(folder, options_.portraitKeyword, options_.suffix, plan.name);
    if (lookup == PortraitLookup::ambiguous) {
      fail(result, captions::reasonPortraitAmbiguous());
      return std::nullopt;
    }
    plan.there = lookup == PortraitLookup::found;
    plan.path = folder + plan.name;
    plan.renamedName = result + options_.suffix;
    plan.renamed = folder + plan.renamedName;
    plan.copy = surFolder_ + pathSeparatorText() + plan.renamedName;
    report_.portrait = plan.path;
    report_.newPath = plan.renamed;
    report_.copyPath = plan.copy;
    // A portrait renamed by an earlier run only has its copy refreshed, so a run can be repeated.
    Text reason;
    if (!plan.there && held.lacks(plan.renamedName)) reason = captions::reasonPortraitMissing();
    if (plan.there && !held.lacks(plan.renamedName)) reason = captions::reasonTargetExists();
    // Only a picture of the person's own is renamed and copied: a link could lead to any file of
    // the user's, and the copy would carry it out of its folder.
    const Text portraitName = plan.there ? plan.name : plan.renamedName;
    if (reason.empty() && held.kindOf(portraitName) != FileKind::regular)
      reason = captions::reasonNotAPlainFile();
    // A folder the user may not write is found out before anything changes, and a preview
    // already says so.
    if (reason.empty() && plan.there && !folderWritable(held.path()))
      reason = captions::reasonFolderNotWritable();
    if (reason.empty()) {
      // One byte more than the limit tells a file over it, without reading all of a huge one.
      const std::optional<Bytes> bytes = held.read(portraitName, kMaxPictureFileBytes + 1);
      const PictureVerdict verdict =
          !bytes ? PictureVerdict::refused(PictureProblem::cannotRead, "unreadable portrait")
          : bytes->empty() ? PictureVerdict::refused(PictureProblem::emptyFile, "empty portrait")
          : bytes->size() > kMaxPictureFileBytes
              ? PictureVerdict::refused(PictureProblem::fileTooLarge, "portrait over the limit")
              : checkPictureIsWhole(*bytes);
      if (!verdict.ok()) {
        reason = captions::reasonPortraitNotAPicture() + captions::pictureProblem(verdict.problem);
      }
      // Read once: the journal's record of the portrait is the content just checked.
      if (bytes) plan.content = sha256Hex(bytes->view());
    }
    if (!reason.empty()) {
      fail(result, reason);
      return std::nullopt;
    }
    return plan;
  }

  // Renames and copies the portrait, each change journaled first; true when both are done.
  bool change(const Text& card, const Text& result, const PortraitPlan& portrait,
              const CardReading& reading) {
    // Nothing is changed that the journal cannot record, or the change could not be undone.
    if (!journal_.ready()) {
      return fail(result, journal_.keyMissing() ? captions::journalKeyMissingRun()
                                                : captions::reasonJournalUnwritable());
    }
    // Its list of names says who was processed: for the user's eyes only.
    if (!createPrivateFolders(surFolder_)) return fail(result, captions::reasonSurFolderMissing());
    // The journal names every file by its absolute path with no link in it, so an undo finds
    // the same files from any folder and cannot be led elsewhere.
    const std::optional<Text> realSur = canonicalFolder(surFolder_);
    std::optional<HeldFolder> sur = realSur ? HeldFolder::open(*realSur) : std::nullopt;
    if (!sur) return fail(result, captions::reasonSurFolderMissing());
    const HeldFolder& person = *portrait.held;
    const Text personFolder = journalFolderOf(person);
    const Text realCopy = journalFolderOf(*sur) + portrait.renamedName;
    journal_.setCopyFolder(sur->path());
    sur->removeLeftoverTemporaries();
    // The moment between reading the person's files and changing them.
    if (options_.hooks.beforeChange) options_.hooks.beforeChange(portrait.folder);
    bool renamedNow = false;
    if (portrait.there) {
      switch (renameJournaled(person, portrait.name, portrait.renamedName, journal_,
                              portrait.content)) {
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
    const CopyOutcome copied = copyJournaled(person, portrait.renamedName, *sur,
                                             portrait.renamedName, journal_, portrait.content);
    if (!copied.copied) {
      // Nothing is left half done: the portrait gets its old name back.
      if (renamedNow) renameJournaled(person, portrait.renamedName, portrait.name, journal_);
      return fail(result, captions::reasonCopyFailed());
    }
    Text line = result + captions::logSucceeded() + confirmedNameMark(reading) +
                replacedCopyNote(copied, realCopy, personFolder);
    // Only now, with the person done, may the card picture become smaller.
    if (options_.shrinkCards == CardShrink::shrinkWide &&
        shrinkCardJournaled(person, nameOf(card), journal_) == CardShrinkOutcome::failed) {
      line += captions::logCardNotShrunk();
    }
    log(line);
    report(PersonOutcome::renamed);
    return true;
  }

  // Another person's portrait under this name (an earlier run, same identity from another
  // folder) is not lost silently: it is kept, and the line says where.
  Text replacedCopyNote(const CopyOutcome& copied, const Text& realCopy,
                        const Text& personFolder) const {
    if (copied.replacedKeptAt.empty() || copied.replacedSha == copied.copiedSha) return {};
    const Text from = folderThatCopied(dataFolder_, realCopy, copied.replacedSha);
    if (from.empty() || from == personFolder) return {};
    return captions::logReplacedOtherCopy() + from + captions::logOldCopyKeptAt() +
           copied.replacedKeptAt + captions::logOldCopyKeptEnd();
  }

  // `read` is what was read of number and name; the line names the person's folder.
  bool fail(const Text& read, const Text& reason) {
    // The reason may be the service's own message, which can hold line breaks too.
    log(personFailureLine(read, reason, report_.card, options_.listedFolder));
    report_.reason = shownInLog(reason);
    report(PersonOutcome::failed);
    return false;
  }
  // A bidi override or another format character from a reply or a folder's name could make a
  // line read otherwise: such characters are shown as escapes.
  void log(const Text& line) { observer_.logLine(formatControlsShown(line)); }
  void report(PersonOutcome outcome) {
    report_.outcome = outcome;
    observer_.personReported(report_);
  }

  const RunOptions& options_;
  RunObserver& observer_;
  Text surFolder_;
  Text dataFolder_;
  RunJournal& journal_;
  const HeldFolder* root_;           // the folder that holds every person's folder; null when none
  std::map<Text, Text> identities_;  // number -> folder of the first person with it
  PersonReport report_;              // of the person in hand
};

// ID data is kept no longer than the user allows: what earlier runs left for their undo goes
// once it is older than that (a dry run changes nothing, this included).
void removeOldJournals(const Text& dataFolder, const RunOptions& options, RunObserver& observer) {
  const std::int64_t now =
      options.hooks.now ? options.hooks.now() : static_cast<std::int64_t>(std::time(nullptr));
  const JournalCleanup removed = removeExpiredJournals(dataFolder, options.keepDays, now);
  if (removed.clockBehind) observer.logLine(captions::logClockBehind());
  if (removed.journals > 0) {
    observer.logLine(captions::logOldJournalsRemovedPrefix() + Text::fromInteger(removed.journals) +
                     captions::logOldJournalsRemovedSuffix());
  }
}

// The folder that holds every person's folder: the journal's scope, which undo keeps to.
Text folderOfAllPersons(const std::vector<Text>& cards) {
  std::vector<Text> personFolders;
  for (const Text& card : cards) {
    const Text folder = folderOf(card);
    if (const std::optional<Text> real = canonicalFolder(folder.empty() ? Text(".") : folder))
      personFolders.push_back(*real);
  }
  return commonFolder(personFolders);
}

// An engine on this machine reads one card per core; a service as many as its limit allows.
int readsAtOnce(const RunOptions& options) {
  if (options.parallelReads > 0) return options.parallelReads;
  if (options.readAheadWorkers > 0) return options.readAheadWorkers;
  return parallelReadsFor(options.requestsPerSecond);
}

// Whether the run must stop after this reading: the keys or the account refused, or the
// service out of reach for too many persons in a row (`unreachable` counts them).
RunStop stopAfter(const CardReading& reading, int& unreachable) {
  unreachable = reading.failure == ReadFailure::network ? unreachable + 1 : 0;
  return unreachable >= kUnreachableServiceLimit ? RunStop::serviceUnavailable
                                                 : stopOf(reading.failure);
}

}  // namespace

Text portraitStemFor(const Text& number, const Text& name, const RunOptions& options) {
  if (options.order == NameOrder::unselected) return {};
  RecognitionOutcome outcome;
  outcome.number = number;
  outcome.name = name;
  const Text stem = fileStemOf(outcome, options);
  return usableAsFileName(stem, options.separator) ? stem : Text();
}

int parallelReadsFor(int requestsPerSecond) {
  if (requestsPerSecond <= 0) return 4;
  return std::clamp(requestsPerSecond + 1, 2, 16);
}

BatchSummary runBatchRenaming(const std::vector<Text>& rows, const RunOptions& options,
                              CardReader& reader, RunObserver& observer, const StopFlag& stop) {
  const auto started = std::chrono::steady_clock::now();
  BatchSummary summary;
  summary.mode = options.mode;
  const Text dataFolder = dataFolderFor(options.dataFolder);
  summary.copyFolder = copyFolderFor(options.copyFolder, dataFolder);
  RunJournal journal(dataFolder, RunJournal::Kind::run, options.hooks.now);
  if (options.mode == RunMode::changeFiles) removeOldJournals(dataFolder, options, observer);

  const std::vector<RunPerson> persons = runPersons(rows, options);
  std::vector<Text> cards;
  for (const RunPerson& one : persons) {
    if (one.skipped.kind == ReadProblemKind::none) cards.push_back(one.card);
  }
  summary.persons = static_cast<int>(persons.size());
  const Text root = folderOfAllPersons(cards);
  journal.setScope({root, {}, {}, {}});
  // Held from here on: every person's folder is reached through it.
  const std::optional<HeldFolder> heldRoot = root.empty() ? std::nullopt : HeldFolder::open(root);
  PersonRun person(options, observer, summary.copyFolder, dataFolder, journal,
                   heldRoot ? &*heldRoot : nullptr);
  BatchProgress progress;
  progress.total = summary.persons;

  // The reads have their own stop, raised with the run's and also when the run must end early:
  // then reads under way end and no other one starts.
  StopFlag readsStop(&stop);
  const int jobs = readsAtOnce(options);
  OrderedReads<CardPictureRead> reads(
      persons.size(), jobs,
      [&](std::size_t index, const StopFlag& readStop) {
        const RunPerson& one = persons[index];
        if (one.skipped.kind == ReadProblemKind::none)
          return readCardPicture(one.card, reader, readStop);
        CardPictureRead none;
        none.reading.failure = ReadFailure::badPicture;
        none.reading.problem = one.skipped;
        return none;
      },
      readsStop);

  int unreachable = 0;  // persons in a row whose reads could not reach the service
  for (std::size_t i = 0; i < persons.size(); ++i) {
    if (summary.stop == RunStop::none && stop.requested()) summary.stop = RunStop::cancelled;
    if (summary.stop == RunStop::none) {
      // The status says a card is being read while the run waits for this person's reading.
      observer.readingStarted();
      const CardPictureRead read = reads.take(i);
      if (read.reading.failure == ReadFailure::cancelled) {
        summary.stop = RunStop::cancelled;
      } else {
        if (person.handle(persons[i].card, read)) {
          ++summary.succeeded;
        } else {
          ++summary.failed;
        }
        ++progress.done;
        observer.progress(progress);
        summary.stop = stopAfter(read.reading, unreachable);
        if (summary.stop != RunStop::none) readsStop.request();
        continue;
      }
    }
    readsStop.request();
    ++summary.notAttempted;
    person.notAttempted(persons[i].card, stopReason(summary.stop));
  }
  journal.close();
  summary.stopped = summary.stop != RunStop::none;
  summary.stopReason = stopReason(summary.stop);
  if (journal.used()) summary.journal = journal.path();
  summary.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  return summary;
}

}  // namespace idr
