/*
 * Builds the single-line texts a run writes about persons and about itself: a person's folder as
 * seen from the listed folder, the read number and name in the chosen order, failure and
 * not-attempted lines, a rounded duration and the closing summary. Failure and not-attempted lines
 * pass through oneLine, so a line break in a reason, a read or a folder cannot split a log line.
 */
#include "workflow/person_lines.h"

#include <algorithm>

#include "platform/native_path.h"
#include "text/format_controls.h"
#include "workflow/captions.h"

namespace idr {

namespace {

// Keeps at least one character, so a root made of just the separator survives, while "/scans//"
// becomes "/scans".
Text withoutTrailingSeparators(Text folder) {
  while (folder.length() > 1 && folder.endsWith(pathSeparatorText()))
    folder = folder.left(folder.length() - 1);
  return folder;
}

// Lone CR or LF in a read or a reason would break the log's lines; invisible format characters
// (a right-to-left override) are shown as escapes.
Text oneLine(const Text& text) {
  return formatControlsShown(text.replaced("\r", " ").replaced("\n", " "));
}

}  // namespace

// Positions count from 1 and 0 means no separator: for "/scans/p1/a.jpg" the last separator is at
// 10, so left(9) gives "/scans/p1", and a separator at 1 gives the root itself.
Text folderOfPath(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 1 ? path.left(cut - 1) : cut == 1 ? pathSeparatorText() : Text();
}

Text folderUnderListed(const Text& folder, const Text& listedFolder) {
  Text person = withoutTrailingSeparators(folder);
  if (listedFolder.empty()) return person;
  const Text listed = withoutTrailingSeparators(listedFolder);
  // A person folder that is the listed folder shows its own name; when nameOf gives nothing, as it
  // may for a root, the listed folder is shown as is.
  if (person == listed) return nameOf(listed).empty() ? listed : nameOf(listed);
  // The separator is added to the prefix so a sibling such as "/scans2/p1" does not count as lying
  // under "/scans", while "/scans/p1" yields "p1".
  const Text under = listed.endsWith(pathSeparatorText()) ? listed : listed + pathSeparatorText();
  if (person.startsWith(under) && person.length() > under.length())
    return person.mid(under.length() + 1);
  return person;
}

Text readStem(const Text& number, const Text& name, const ResultFormat& format) {
  const Text& first = format.order == NameOrder::nameFirst ? name : number;
  const Text& second = format.order == NameOrder::nameFirst ? number : name;
  // With one part missing, the other stands alone with no separator; name first, separator "_",
  // name "张三" and number "123" give "张三_123".
  if (first.empty() || second.empty()) return first.empty() ? second : first;
  return first + format.separator + second;
}

Text personFailureLine(const Text& read, const Text& reason, const Text& card,
                       const Text& listedFolder) {
  const Text folder = folderUnderListed(folderOfPath(card), listedFolder);
  if (read.empty())
    return oneLine(captions::filled(captions::logPersonFailedUnread(), {reason, folder}));
  return oneLine(captions::filled(captions::logPersonFailed(), {read, reason, folder}));
}

Text personFailureLine(const PersonReport& report, const ResultFormat& format,
                       const Text& listedFolder) {
  return personFailureLine(readStem(report.number, report.name, format), report.reason, report.card,
                           listedFolder);
}

Text personNotAttemptedLine(const Text& reason, const Text& card, const Text& listedFolder) {
  const Text folder = folderUnderListed(folderOfPath(card), listedFolder);
  return oneLine(captions::filled(captions::logPersonNotAttempted(), {reason, folder}));
}

Text durationWords(std::chrono::milliseconds elapsed) {
  // Rounds to the nearest second and clamps negatives to zero: 125400 ms gives 125 s, shown as 2
  // and 5, and 3780 s is shown as 1 and 3 with the seconds dropped.
  const long long seconds = std::max<long long>(0, (elapsed.count() + 500) / 1000);
  if (seconds < 60)
    return captions::filled(captions::durationSeconds(), {Text::fromInteger(seconds)});
  if (seconds < 3600) {
    return captions::filled(captions::durationMinutes(),
                            {Text::fromInteger(seconds / 60), Text::fromInteger(seconds % 60)});
  }
  return captions::filled(captions::durationHours(), {Text::fromInteger(seconds / 3600),
                                                      Text::fromInteger(seconds / 60 % 60)});
}

Text runSummaryLine(const BatchSummary& summary) {
  const bool preview = summary.mode == RunMode::dryRun;
  Text line =
      captions::filled(preview ? captions::previewSummaryCounts() : captions::summaryCounts(),
                       {Text::fromInteger(summary.persons), Text::fromInteger(summary.succeeded),
                        Text::fromInteger(summary.failed)});
  if (summary.notAttempted > 0)
    line += captions::filled(captions::summaryNotAttempted(),
                             {Text::fromInteger(summary.notAttempted)});
  line += captions::filled(captions::summaryTook(), {durationWords(summary.elapsed)});
  // Wrapping the finished counts puts the stop reason first.
  if (summary.stopped)
    line = captions::filled(captions::summaryStoppedBy(), {summary.stopReason, line});
  // A preview ends here, so it never mentions copies or undo.
  if (preview) return line + captions::summaryNothingChanged();
  if (summary.succeeded > 0 && !summary.copyFolder.empty())
    line += captions::filled(captions::summaryCopies(), {summary.copyFolder});
  if (!summary.journal.empty()) line += captions::summaryUndo();
  return line;
}

}  // namespace idr
