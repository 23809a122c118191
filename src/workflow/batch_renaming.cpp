#include "workflow/batch_renaming.h"

#include <algorithm>
#include <map>

#include "platform/native_path.h"
#include "platform/program_folder.h"
#include "text/encodings.h"
#include "workflow/captions.h"
#include "workflow/card_recognition.h"
#include "workflow/ordered_reads.h"
#include "workflow/person_files.h"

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

RunStop stopOf(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::badKeys:
    case ReadFailure::refusedKeys:
      return RunStop::refusedKeys;
    case ReadFailure::quota:
      return RunStop::quota;
    default:
      return RunStop::none;
  }
}

Text stopReason(RunStop stop) {
  switch (stop) {
    case RunStop::none:
      return {};
    case RunStop::cancelled:
      return textFromUtf8("运行已停止");
    case RunStop::refusedKeys:
      return textFromUtf8("密钥不可用，运行已停止");
    case RunStop::quota:
      return textFromUtf8("账户的调用额度已用完，运行已停止");
  }
  return {};
}

class PersonRun {
 public:
  PersonRun(const RunOptions& options, RunObserver& observer, const Text& surFolder)
      : options_(options), observer_(observer), surFolder_(surFolder) {}

  // True when the portrait was renamed (or had been by an earlier run) and copied.
  bool handle(const Text& path, const CardPictureRead& read) {
    report_ = PersonReport{};
    report_.card = path;
    observer_.pictureOpened(read.picture);
    const RecognitionOutcome outcome =
        showCardRead(read, {options_.order, options_.separator}, ResultCopy::none, observer_);
    const Text result = outcome.resultText.replaced("\r\n", "");
    if (!outcome.recognised()) {
      const bool nothing = outcome.number.empty() && outcome.name.empty();
      return fail(nothing ? path : result, outcome.failure);
    }
    if (!usableAsFileName(result, options_.separator))
      return fail(result, captions::reasonUnsafeName());

    // One identity, one person: a second folder with the same card would take the first one's
    // names and replace its copy.
    const Text folder = folderOf(path);
    const auto [first, added] = identities_.try_emplace(outcome.number, folder);
    if (!added) return fail(result, textFromUtf8("与前面的文件夹身份证号相同：") + first->second);

    PersonFiles files;
    files.portrait = folder + options_.portraitKeyword + options_.suffix;
    files.renamed = folder + result + options_.suffix;
    files.copy = surFolder_ + pathSeparatorText() + result + options_.suffix;
    files.copyFolder = surFolder_;
    report_.portrait = files.portrait;
    report_.newPath = files.renamed;
    report_.copyPath = files.copy;

    if (options_.mode == RunMode::dryRun) {
      const PortraitState state = portraitState(files);
      if (state == PortraitState::missing) return fail(result, captions::reasonPortraitMissing());
      if (state == PortraitState::bothExist) return fail(result, captions::reasonTargetExists());
      const Text plan = state == PortraitState::waiting
                            ? files.portrait + captions::logDryRunRename() + files.renamed +
                                  captions::logDryRunThenCopy() + files.copy
                            : files.renamed + captions::logDryRunCopy() + files.copy;
      log(result + captions::logDryRunPrefix() + plan);
      report(PersonOutcome::planned);
      return true;
    }

    const PersonCommit commit = commitPersonFiles(files);
    if (!commit.done) return fail(result, commit.reason);
    log(result + captions::logSucceeded());
    report(PersonOutcome::renamed);
    return true;
  }

  // A person the run stopped before: reported as not renamed, with the reason of the stop.
  void notAttempted(const Text& path, const Text& reason) {
    log(shownInLog(path + textFromUtf8(" 未处理：") + reason));
    report_ = PersonReport{};
    report_.card = path;
    report_.reason = reason;
    report(PersonOutcome::failed);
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
  RunObserver& observer_;
  Text surFolder_;
  std::map<Text, Text> identities_;  // number -> folder of the first person with it
  PersonReport report_;              // of the person in hand
};

}  // namespace

int parallelReadsFor(int requestsPerSecond) {
  if (requestsPerSecond <= 0) return 4;
  return std::clamp(requestsPerSecond + 1, 2, 16);
}

Text defaultSurFolder() {
  return programFolder() + pathSeparatorText() + "sur";
}

BatchSummary runBatchRenaming(const std::vector<Text>& rows, const RunOptions& options,
                              CardReader& reader, RunObserver& observer, const StopFlag& stop) {
  BatchSummary summary;
  summary.copyFolder = options.copyFolder.empty() ? defaultSurFolder() : options.copyFolder;
  PersonRun person(options, observer, summary.copyFolder);

  const Text key = options.idKeyword + options.suffix;
  std::vector<Text> cards;
  for (const Text& path : rows) {
    if (nameOf(path) == key) cards.push_back(path);
  }
  summary.persons = static_cast<int>(cards.size());
  BatchProgress progress;
  progress.total = summary.persons;

  // The reads have their own stop, raised with the run's and also when the run must end early:
  // then reads under way end and no other one starts.
  StopFlag readsStop(&stop);
  const int jobs = options.parallelReads > 0 ? options.parallelReads
                                             : parallelReadsFor(options.requestsPerSecond);
  OrderedReads<CardPictureRead> reads(
      cards.size(), jobs,
      [&](std::size_t index, const StopFlag& readStop) {
        return readCardPicture(cards[index], reader, readStop);
      },
      readsStop);

  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (summary.stop == RunStop::none && stop.requested()) summary.stop = RunStop::cancelled;
    if (summary.stop == RunStop::none) {
      // The status says a card is being read while the run waits for this person's reading.
      observer.readingStarted();
      const CardPictureRead read = reads.take(i);
      if (read.reading.failure == ReadFailure::cancelled) {
        summary.stop = RunStop::cancelled;
      } else {
        if (person.handle(cards[i], read)) {
          ++summary.succeeded;
        } else {
          ++summary.failed;
        }
        ++progress.done;
        observer.progress(progress);
        summary.stop = stopOf(read.reading.failure);
        if (summary.stop != RunStop::none) readsStop.request();
        continue;
      }
    }
    readsStop.request();
    ++summary.notAttempted;
    person.notAttempted(cards[i], stopReason(summary.stop));
  }
  summary.stopped = summary.stop != RunStop::none;
  summary.stopReason = stopReason(summary.stop);
  return summary;
}

}  // namespace idr
