/*
 * Checks the user-facing texts that `captions` and `failureReason` produce. Each text must be
 * non-empty and hold no run of ASCII letters outside `kAllowedWords`. Each reason a log line can
 * end with must also appear as a table cell in the user guide. `everyProblem` lists every read
 * problem kind with the details it can carry and feeds both the language test and the guide test.
 * `foreignWords` does the word scan, and `withoutDetail` trims a caption to the form the guide
 * lists. Other tests fix exact sentences for service codes, refusals from the offline engine and
 * unusable model files.
 */
#include "workflow/captions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/card_reader.h"
#include "text/encodings.h"
#include "utf8_text.h"
#include "workflow/card_recognition.h"

namespace idr::test {
namespace {

// ASCII words a user may meet in the program's texts: product, system and format names, the key
// names of the cloud account (the secret key's label keeps its own spelling), the suffixes of the
// file names the save dialogs offer, and the script that makes the offline engine's models with
// the names of its files.
const std::set<std::string, std::less<>> kAllowedWords = {
    "idcard", "renamer", "API",     "Key",   "Secret", "ASecret", "Excel", "CSV",     "xlsx", "csv",
    "txt",    "png",     "scripts", "fetch", "models", "rec",     "onnx",  "Windows", "Linux"};

// The runs of ASCII letters in `text` that are not allowed; `address` (a detail the caller
// passed in, such as a redirect's origin) is left out first.
std::vector<std::string> foreignWords(const std::string& text, const std::string& address = {}) {
  // Only the first occurrence of `address` is removed, so a URL passed as a detail does not count
  // as foreign words.
  std::string rest = text;
  if (!address.empty()) {
    if (const auto at = rest.find(address); at != std::string::npos) rest.erase(at, address.size());
  }
  std::vector<std::string> found;
  std::string word;
  // The loop runs one step past the end and reads a space there, so a word at the very end is
  // still checked.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    const char c = i < rest.size() ? rest[i] : ' ';
    // Only ASCII letters build a word; digits, punctuation and the bytes of multi-byte UTF-8
    // characters end it. For example, "代码 API xyz" yields just "xyz", because "API" is allowed.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      word += c;
      continue;
    }
    if (!word.empty() && !kAllowedWords.contains(word)) found.push_back(word);
    word.clear();
  }
  return found;
}

// `address` is empty unless the problem's words hold a URL that the foreign-word check must skip.
struct ProblemCase {
  ReadProblem problem;
  std::string address;  // an address the sentence may carry
};

// Every kind with each detail it can carry: all picture problems, number and name checks, the
// service's documented codes and statuses and some it never documented.
std::vector<ProblemCase> everyProblem() {
  std::vector<ProblemCase> cases;
  for (const ReadProblemKind kind : kReadProblemKinds) {
    ReadProblem problem = ReadProblem::of(kind);
    switch (kind) {
      case ReadProblemKind::none:
        break;
      case ReadProblemKind::picture:
        // Values 1 to `emptyFile` are cast in turn, so this relies on the enumeration running
        // contiguously up to `emptyFile`; value 0 is skipped.
        for (int p = 1; p <= static_cast<int>(PictureProblem::emptyFile); ++p) {
          problem.picture = static_cast<PictureProblem>(p);
          cases.push_back({problem, {}});
        }
        break;
      case ReadProblemKind::numberCheck:
        for (int c = 1; c <= static_cast<int>(NumberCheck::badCheckCharacter); ++c) {
          problem.numberCheck = static_cast<NumberCheck>(c);
          cases.push_back({problem, {}});
        }
        break;
      case ReadProblemKind::nameCheck:
        for (int c = 1; c <= static_cast<int>(NameCheck::notText); ++c) {
          problem.nameCheck = static_cast<NameCheck>(c);
          cases.push_back({problem, {}});
        }
        break;
      case ReadProblemKind::serviceError:
        // Besides listed codes, 999999 and -3 are included, so captions for codes outside the list
        // are checked too.
        for (long long code : {0LL,      1LL,      2LL,      4LL,      6LL,      17LL,     18LL,
                               19LL,     100LL,    110LL,    111LL,    216100LL, 216101LL, 216200LL,
                               216201LL, 216202LL, 216630LL, 216633LL, 282000LL, 999999LL, -3LL})
          cases.push_back({ReadProblem::withCode(kind, code), {}});
        break;
      case ReadProblemKind::imageStatus:
        // "odd_new_status" covers a status the captions do not name.
        for (const char* status : {"reversed_side", "non_idcard", "blurred", "other_type_card",
                                   "over_exposure", "over_dark", "unknown", "odd_new_status"})
          cases.push_back({ReadProblem::withWords(kind, Text(status)), {}});
        break;
      case ReadProblemKind::numberType:
        for (long long type : {-1LL, 0LL, 2LL, 3LL, 4LL, 9LL})
          cases.push_back({ReadProblem::withCode(kind, type), {}});
        break;
      case ReadProblemKind::httpStatus:
        cases.push_back({ReadProblem::withCode(kind, 503), {}});
        break;
      case ReadProblemKind::cardOtherFormat:
        cases.push_back({ReadProblem::withWords(kind, textFromUtf8("身份证正面.png")), {}});
        break;
      // The redirected kind appears twice: once with an address that the checks strip, and once
      // with no words at all.
      case ReadProblemKind::redirected:
        cases.push_back({ReadProblem::withWords(kind, Text("https://elsewhere.example:8443")),
                         "https://elsewhere.example:8443"});
        cases.push_back({problem, {}});
        break;
      // Every other kind is checked once, without detail.
      default:
        cases.push_back({problem, {}});
    }
  }
  return cases;
}

TEST(Captions, EveryProblemReadsInChineseInTheLogAndTheStatus) {
  const std::vector<ProblemCase> cases = everyProblem();
  // Kinds that carry details expand to several cases, so there must be more cases than kinds.
  ASSERT_GT(cases.size(), std::size(kReadProblemKinds));
  for (const ProblemCase& c : cases) {
    for (const ServiceStep step : {ServiceStep::card, ServiceStep::token}) {
      CardReading reading;
      reading.failure = ReadFailure::serviceError;
      reading.problem = c.problem;
      reading.failedStep = step;
      reading.retries = 2;
      // The service's English message is set on purpose; the shown text must never include it.
      reading.serviceMessage = Text("Open api qps request limit reached");
      const std::string shown = utf8(failureReason(reading));
      SCOPED_TRACE(shown);
      EXPECT_FALSE(utf8(captions::readProblem(c.problem)).empty());
      EXPECT_EQ(foreignWords(shown, c.address), std::vector<std::string>{});
      // Every reason with two retries must end with the retry note.
      EXPECT_TRUE(shown.ends_with("（已重试2次）"));
    }
  }
}

TEST(Captions, ServiceCodesAreSentencesWithTheCodeInBrackets) {
  EXPECT_EQ(utf8(captions::serviceError(17)), "账号今天的调用次数已用完（代码 17）");
  EXPECT_EQ(utf8(captions::serviceError(216633)), "照片不是可识别的身份证正面（代码 216633）");
  // A code the service never documented: its own message is not shown, only the code.
  EXPECT_EQ(utf8(captions::serviceError(123456)), "识别服务错误（代码 123456）");
  CardReading reading;
  reading.failure = ReadFailure::serviceError;
  reading.problem = ReadProblem::withCode(ReadProblemKind::serviceError, 123456);
  reading.serviceMessage = Text("some new error");
  // The service's own message for an unlisted code is dropped; only the generic sentence and the
  // code are shown.
  EXPECT_EQ(utf8(failureReason(reading)), "识别服务错误（代码 123456）");
}

// What the engine on this machine read stands after a colon, so that a person sees what to
// check; nothing read, no colon.
TEST(Captions, WhatTheEngineReadFollowsItsRefusal) {
  // `withWords` sets the words, and the specific number check is set afterwards.
  ReadProblem wrongNumber =
      ReadProblem::withWords(ReadProblemKind::numberCheck, textFromUtf8("11010519491231002"));
  wrongNumber.numberCheck = NumberCheck::wrongLength;
  const struct {
    ReadProblem problem;
    std::string shown;
  } cases[] = {
      {ReadProblem::withWords(ReadProblemKind::nameUnsure, textFromUtf8("张三")),
       "姓名需人工确认：张三"},
      {ReadProblem::of(ReadProblemKind::nameUnsure), "姓名需人工确认"},
      {ReadProblem::withWords(ReadProblemKind::birthDateUnsure, textFromUtf8("19491230")),
       "出生日期需人工确认：19491230"},
      {wrongNumber, utf8(numberCheckReason(NumberCheck::wrongLength)) + "：11010519491231002"},
      {ReadProblem::of(ReadProblemKind::severalCards), "照片中有多张证件"},
      {ReadProblem::of(ReadProblemKind::notCardFront), "不像身份证正面"},
      {ReadProblem::withWords(ReadProblemKind::notCardFront, textFromUtf8("姓名、住址、民族")),
       "不像身份证正面：未见栏目 姓名、住址、民族"},
      {ReadProblem::withWords(ReadProblemKind::notCardFrontGrey, textFromUtf8("姓名、性别、出生")),
       "不像身份证正面：黑白图片里没有蓝色的栏目字可以辨认，也未见栏目 姓名、性别、出生"},
      {ReadProblem::of(ReadProblemKind::notCardFrontGrey),
       "不像身份证正面：黑白图片里没有蓝色的栏目字可以辨认"},
  };
  for (const auto& c : cases) {
    CardReading reading;
    reading.failure = ReadFailure::needsReview;
    reading.problem = c.problem;
    EXPECT_EQ(utf8(failureReason(reading)), c.shown);
  }
}

// The offline engine's models: which file, and the command that makes the folder anew.
TEST(Captions, UnusableModelsNameTheFileAndTheRepair) {
  const Text file = textFromUtf8("/数据/模型/rec-480.onnx");
  // The repair command names the folder that holds the model file, not the file itself.
  const std::string repair = "；请运行 scripts/fetch-models /数据/模型 修复";
  const struct {
    ReadProblemKind kind;
    std::string shown;
  } cases[] = {
      {ReadProblemKind::modelAltered,
       "离线识别模型无法使用：模型文件已损坏或被改动 /数据/模型/rec-480.onnx" + repair},
      {ReadProblemKind::modelTooLarge,
       "离线识别模型无法使用：模型文件过大 /数据/模型/rec-480.onnx" + repair},
      {ReadProblemKind::modelMismatch,
       "离线识别模型无法使用：模型与字符表不符 /数据/模型/rec-480.onnx" + repair},
      {ReadProblemKind::modelUnloadable,
       "离线识别模型无法使用：模型文件无法加载 /数据/模型/rec-480.onnx" + repair},
  };
  for (const auto& c : cases) {
    CardReading reading;
    reading.failure = ReadFailure::engineMissing;
    reading.problem = ReadProblem::withWords(c.kind, file);
    EXPECT_EQ(utf8(failureReason(reading)), c.shown);
  }
  CardReading missing;
  missing.failure = ReadFailure::engineMissing;
  // A list of missing models names every path searched; its repair command takes no folder.
  missing.problem = ReadProblem::withWords(
      ReadProblemKind::modelsMissing, textFromUtf8("/甲/ppocr_keys_v1.txt; /乙/ppocr_keys_v1.txt"));
  EXPECT_EQ(utf8(failureReason(missing)),
            "离线识别模型缺失（已查找：/甲/ppocr_keys_v1.txt; /乙/ppocr_keys_v1.txt）；请运行 "
            "scripts/fetch-models");
}

TEST(Captions, EveryRosterWriteFailureHasChineseWords) {
  // Each roster write failure must have a caption with no foreign words.
  for (const TableWriteFailure failure :
       {TableWriteFailure::unavailable, TableWriteFailure::tooLarge, TableWriteFailure::cannotWrite,
        TableWriteFailure::exists}) {
    const std::string shown = utf8(captions::rosterWriteFailure(failure));
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(foreignWords(shown), std::vector<std::string>{}) << shown;
  }
}

// A reading that names no problem still fails in words of its own kind, never in none.
TEST(Captions, AFailureWithoutAProblemStillHasChineseWords) {
  // Each failure kind is tried with an empty problem, so every kind needs a fallback sentence.
  for (const ReadFailure failure :
       {ReadFailure::cancelled, ReadFailure::network, ReadFailure::badKeys,
        ReadFailure::refusedKeys, ReadFailure::tokenInvalid, ReadFailure::quota,
        ReadFailure::rateLimit, ReadFailure::serviceError, ReadFailure::redirected,
        ReadFailure::httpStatus, ReadFailure::badReply, ReadFailure::notACard,
        ReadFailure::badPicture, ReadFailure::needsReview, ReadFailure::engineMissing,
        ReadFailure::incomplete}) {
    CardReading reading;
    reading.failure = failure;
    const std::string shown = utf8(failureReason(reading));
    SCOPED_TRACE(shown);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(foreignWords(shown), std::vector<std::string>{});
  }
}

// The user guide in docs/, beside the fixtures that ctest names.
std::string userGuide() {
  // With IDR_FIXTURES set, the root is two levels above it; otherwise it is three levels above
  // this source file, which sits in tests/workflow.
  const char* fixtures = std::getenv("IDR_FIXTURES");
  const std::filesystem::path root =
      fixtures != nullptr
          ? std::filesystem::path(fixtures).parent_path().parent_path()
          : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  // The guide is read as raw bytes. A missing file gives an empty string, which the guide test
  // stops on.
  std::ifstream in(root / "docs" / std::filesystem::path(u8"使用说明.md"), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

using Caption = const Text& (*)();

// The reasons a person's log line can end with, and the stops of a run.
const Caption kLogReasons[] = {
    captions::reasonTokenFailed,
    captions::reasonNoReply,
    captions::reasonNotRecognised,
    captions::reasonNoNumber,
    captions::reasonNoName,
    captions::reasonNoOrder,
    captions::reasonUnsafeName,
    captions::reasonPortraitMissing,
    captions::reasonTargetExists,
    captions::reasonRenameFailed,
    captions::reasonCopyFailed,
    captions::reasonSurFolderMissing,
    captions::reasonNameNotText,
    captions::reasonSameNumberPrefix,
    captions::reasonPortraitAmbiguous,
    captions::reasonJournalUnwritable,
    captions::reasonNotAPlainFile,
    captions::reasonPortraitNotAPicture,
    captions::reasonFolderNotWritable,
    captions::stopCancelled,
    captions::stopRefusedKeys,
    captions::stopQuota,
    captions::stopServiceUnavailable,
};

// A sentence as the guide lists it: without the detail a line adds (a code, a status, the files
// looked for, an address after the colon) and without a colon that only leads to a detail.
std::string withoutDetail(std::string sentence) {
  // Each marker cuts the sentence at its first occurrence. For example, "账号今天的调用次数已用完（代码 17）"
  // becomes "账号今天的调用次数已用完", and "姓名需人工确认：张三" becomes "姓名需人工确认".
  for (const char* detail : {"（代码", "（状态码", "（已查找", "："}) {
    if (const auto at = sentence.find(detail); at != std::string::npos) sentence.resize(at);
  }
  return sentence;
}

// Every reason a log line can give is explained in the user guide.
TEST(Captions, TheUserGuideExplainsEveryReason) {
  const std::string guide = userGuide();
  ASSERT_FALSE(guide.empty());
  std::vector<std::string> reasons;
  for (const ProblemCase& c : everyProblem())
    reasons.push_back(withoutDetail(utf8(captions::readProblem(c.problem))));
  // Log reasons and stop captions are trimmed the same way as problem captions.
  for (const Caption caption : kLogReasons) reasons.push_back(withoutDetail(utf8(caption())));
  // The rate-limit stop caption and the roster captions are added as they are, with no trimming.
  reasons.push_back(utf8(captions::stopRateLimited()));
  for (const TableWriteFailure failure :
       {TableWriteFailure::unavailable, TableWriteFailure::tooLarge, TableWriteFailure::cannotWrite,
        TableWriteFailure::exists})
    reasons.push_back(utf8(captions::rosterWriteFailure(failure)));
  for (const std::string& reason : reasons) {
    ASSERT_FALSE(reason.empty());
    // The guide must list each reason as a full table cell between pipes, so a reason found only
    // inside longer text does not count.
    EXPECT_NE(guide.find("| " + reason + " |"), std::string::npos) << reason;
  }
}

TEST(Captions, NoCaptionHoldsAnEnglishWord) {
  // This list covers the fixed captions of the window, the log, the roster, progress and undo; the
  // log reasons are added from `kLogReasons`.
  const Caption all[] = {
      captions::statusWaiting,
      captions::statusRecognising,
      captions::statusFailedPrefix,
      captions::logSucceeded,
      captions::logFailedPrefix,
      captions::logDryRunPrefix,
      captions::logDryRunRename,
      captions::logDryRunThenCopy,
      captions::logDryRunCopy,
      captions::logNotListedPrefix,
      captions::logNotAttemptedPrefix,
      captions::stopRateLimited,
      captions::reasonCancelled,
      captions::reasonRetriesPrefix,
      captions::reasonRetriesSuffix,
      captions::windowTitle,
      captions::windowCredit,
      captions::folderDialogTitle,
      captions::previewGroupTitle,
      captions::resultGroupTitle,
      captions::apiKeyLabel,
      captions::secretKeyLabel,
      captions::suffixLabel,
      captions::idKeywordLabel,
      captions::portraitKeywordLabel,
      captions::separatorLabel,
      captions::idFirstRadio,
      captions::nameFirstRadio,
      captions::openFolderButton,
      captions::startButton,
      captions::pictureListHeader,
      captions::programDescription,
      captions::showSecretButton,
      captions::rememberKeysBox,
      captions::rememberKeysTip,
      captions::noKeyringTip,
      captions::keyringUnavailable,
      captions::engineLabel,
      captions::engineCloud,
      captions::engineOffline,
      captions::engineOfflineMissing,
      captions::qpsLabel,
      captions::qpsTip,
      captions::previewButton,
      captions::previewButtonTip,
      captions::stopButton,
      captions::undoButton,
      captions::undoFinished,
      captions::rosterButton,
      captions::rosterButtonTip,
      captions::rosterDialogTitle,
      captions::rosterFileName,
      captions::rosterXlsxFilter,
      captions::rosterCsvFilter,
      captions::rosterSaved,
      captions::rosterNotSaved,
      captions::rosterExistsAlready,
      captions::rosterOrdinalHeader,
      captions::rosterFolderHeader,
      captions::rosterNewNameHeader,
      captions::rosterResultHeader,
      captions::rosterReasonHeader,
      captions::rosterSucceeded,
      captions::rosterFailed,
      captions::rosterNotProcessed,
      captions::rosterConfirmedByHand,
      captions::rosterUnreadPrefix,
      captions::rosterPreviewNote,
      captions::progressIdle,
      captions::progressPreparing,
      captions::progressCount,
      captions::progressDone,
      captions::progressStopped,
      captions::progressStopping,
      captions::progressClosing,
      captions::queuedDrops,
      captions::needKeysForCloud,
      captions::halfKeyPair,
      captions::logNotSaved,
      captions::saveLogTitle,
      captions::saveLogName,
      captions::saveLogFilter,
      captions::copyLogButton,
      captions::saveLogButton,
      captions::summaryDone,
      captions::summaryStopped,
      captions::summaryCopies,
      captions::previewSummaryDone,
      captions::previewSummaryStopped,
      captions::planCard,
      captions::planPortrait,
      captions::planNewName,
      captions::planStatus,
      captions::planWillRename,
      captions::planRenamed,
      captions::planCannotRename,
      captions::planName,
      captions::planNameTip,
      captions::planFailuresOnly,
      captions::logNameConfirmed,
      captions::logInFolder,
      captions::logRunEngine,
      captions::logRunLimit,
      captions::clearListButton,
      captions::copyFolderLabel,
      captions::chooseCopyFolderButton,
      captions::openCopyFolderButton,
      captions::copyFolderDialogTitle,
      captions::undoTip,
      captions::undoNothingTip,
      captions::undoQuestion,
      captions::redoButton,
      captions::redoTip,
      captions::redoNothingTip,
      captions::redoQuestion,
      captions::redoFinished,
      captions::listedCount,
      captions::listedAlready,
      captions::notAttemptedCount,
      captions::dropNotRecognised,
      captions::planFolder,
      captions::logOldJournalsRemovedPrefix,
      captions::logOldJournalsRemovedSuffix,
      captions::logCardNotShrunk,
      captions::folderMissingPrefix,
      captions::notAFolderPrefix,
      captions::undoReasonGone,
      captions::undoReasonChanged,
      captions::undoReasonOldNameTaken,
      captions::undoRenamedBack,
      captions::undoReasonCannotRemove,
      captions::undoRemoved,
      captions::undoReasonOriginalGone,
      captions::undoReasonCannotRestore,
      captions::undoRestored,
      captions::undoReasonPlaceTaken,
      captions::undoReasonKeptGone,
      captions::undoReasonCannotPutBack,
      captions::undoPutBack,
      captions::undoJournalFailed,
      captions::undoReasonJournalUnwritable,
      captions::undoReasonDamagedLine,
      captions::undoLineSuffix,
      captions::undoReasonRelativePath,
      captions::undoReasonOutside,
      captions::undoReasonLink,
      captions::logReplacedOtherCopy,
      captions::logOldCopyKeptAt,
      captions::undoLeftPrefix,
  };
  std::vector<Caption> every(std::begin(all), std::end(all));
  every.insert(every.end(), std::begin(kLogReasons), std::end(kLogReasons));
  // Every caption must be non-empty and hold only allowed ASCII words.
  for (const Caption caption : every) {
    const std::string text = utf8(caption());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(foreignWords(text), std::vector<std::string>{}) << text;
  }
}

}  // namespace
}  // namespace idr::test
