#pragma once

#include <chrono>

#include "text/text.h"
#include "workflow/batch_renaming.h"
#include "workflow/card_recognition.h"
#include "workflow/run_observer.h"

namespace idr {

// A person's folder as a clerk looks for it: under the folder that was listed (its own name when
// it is that folder), the whole path when it lies elsewhere or none was given.
Text folderUnderListed(const Text& folder, const Text& listedFolder);

// The folder that holds `path`, without its trailing separator; empty for a bare name.
Text folderOfPath(const Text& path);

// Number and name as they were read, in the chosen order: the separator only stands between the
// two, so a line never begins or ends with it; empty when neither was read.
Text readStem(const Text& number, const Text& name, const ResultFormat& format);

// "<read> 处理失败：<why>（文件夹：<folder>）", or without <read> when nothing was read; `card`
// is any path in the person's folder. The window and the command line word a failure alike.
Text personFailureLine(const Text& read, const Text& reason, const Text& card,
                       const Text& listedFolder);
// The same for a person a run reported.
Text personFailureLine(const PersonReport& report, const ResultFormat& format,
                       const Text& listedFolder);

// "未处理：<why>（文件夹：<folder>）" for a person the run stopped before.
Text personNotAttemptedLine(const Text& reason, const Text& card, const Text& listedFolder);

// How long something took, in whole seconds ("12 秒", "2 分 5 秒", "1 小时 3 分").
Text durationWords(std::chrono::milliseconds elapsed);

// The one line a run or a preview ends with, in the window and on the command line alike:
// "共 50 人，已改名 40，失败 10，用时 12 秒；副本在 …；撤销：idcard-renamer undo". A run that
// stopped early says why first and counts the persons it did not get to; a preview says that
// nothing was changed.
Text runSummaryLine(const BatchSummary& summary);

}  // namespace idr
