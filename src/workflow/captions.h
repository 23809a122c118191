#pragma once

#include <initializer_list>
#include <vector>

#include "export/table_file.h"
#include "picture/picture_verdict.h"
#include "recognition/read_problem.h"
#include "text/text.h"

namespace idr::captions {

// The system's own Chinese texts, as texts (the source files are UTF-8).

const Text& statusWaiting();       // statusLabel at start-up
const Text& statusRecognising();   // statusLabel while a recognition runs
const Text& statusFailedPrefix();  // statusLabel after a failed recognition, before the reason
const Text& defaultIdKeyword();
const Text& defaultPortraitKeyword();
const Text& logSucceeded();           // after the result in the log line
const Text& logFailedPrefix();        // after the result (or path), before the reason
const Text& logDryRunPrefix();        // after the result, before what would be done
const Text& logDryRunRename();        // between the portrait and its new name
const Text& logDryRunThenCopy();      // after the new name, before the copy
const Text& logDryRunCopy();          // between an already renamed portrait and its copy
const Text& logNotListedPrefix();     // after a path the listing left out, before the reason
const Text& logNotAttemptedPrefix();  // after a path the run stopped before, before the reason

// Why a run stopped before its last person.
const Text& stopCancelled();
const Text& stopRefusedKeys();
const Text& stopQuota();
const Text& stopServiceUnavailable();
const Text& stopRateLimited();

// Plain failure reasons.
const Text& reasonTokenFailed();  // the token exchange gave no usable reply
const Text& reasonNoReply();      // the recognition exchange gave no reply or none readable
const Text& reasonCancelled();
const Text& reasonRetriesPrefix();  // after a reason, before how often a read was tried again
const Text& reasonRetriesSuffix();
const Text& reasonNotRecognised();  // neither number nor name in the reply
const Text& reasonNoNumber();
const Text& reasonNoName();
const Text& reasonNoOrder();     // neither order radio button selected
const Text& reasonUnsafeName();  // the result cannot serve as a file name
const Text& reasonPortraitMissing();
const Text& reasonTargetExists();
const Text& reasonRenameFailed();
const Text& reasonCopyFailed();
const Text& reasonSurFolderMissing();  // the copy folder could not be created
const Text& reasonNameNotText();       // a file or folder name that is not UTF-8
const Text& reasonSameNumberPrefix();  // before the folder that had the same number first

// The window's own texts (titles, labels, buttons).
const Text& windowTitle();
const Text& windowCredit();
const Text& folderDialogTitle();
const Text& previewGroupTitle();
const Text& resultGroupTitle();
const Text& apiKeyLabel();
const Text& secretKeyLabel();
const Text& suffixLabel();
const Text& idKeywordLabel();
const Text& portraitKeywordLabel();
const Text& separatorLabel();
const Text& idFirstRadio();
const Text& nameFirstRadio();
const Text& openFolderButton();
const Text& startButton();
const Text& pictureListHeader();
const Text& programDescription();  // the window program's --help

// The window's further controls and messages (%1, %2 ...: numbers or paths filled in).
const Text& showSecretButton();
const Text& rememberKeysBox();
const Text& rememberKeysTip();
const Text& noKeyringTip();
const Text& keyringUnavailable();  // log line
const Text& engineLabel();
const Text& engineCloud();
const Text& engineOffline();
const Text& engineOfflineMissing();
const Text& qpsLabel();
const Text& qpsTip();
const Text& previewButton();
const Text& previewButtonTip();
const Text& stopButton();
const Text& undoButton();
const Text& undoFinished();  // %1 changes undone, %2 left as they are
const Text& rosterButton();
const Text& rosterButtonTip();
const Text& rosterDialogTitle();
const Text& rosterFileName();  // the name the save dialog offers
const Text& rosterXlsxFilter();
const Text& rosterCsvFilter();
const Text& rosterSaved();                           // %1 the roster's path, %2 persons
const Text& rosterNotSaved();                        // %1 the roster's path, %2 why
const Text& rosterExistsAlready();                   // %1 the roster's path
Text rosterWriteFailure(TableWriteFailure failure);  // why a roster was not saved
// The roster's own words: column headers beside the card's labels, results and notes.
const Text& rosterOrdinalHeader();
const Text& rosterFolderHeader();
const Text& rosterNewNameHeader();
const Text& rosterResultHeader();
const Text& rosterReasonHeader();
const Text& rosterSucceeded();
const Text& rosterFailed();
const Text& rosterNotProcessed();
const Text& rosterConfirmedByHand();
const Text& rosterUnreadPrefix();  // before the card's fields that stayed empty
const Text& rosterPreviewNote();   // the reason of a person a preview would rename
const Text& rosterReadAs();        // %1 what was read of the fields the checks refused
const Text& listSeparator();       // between the items of a list
const Text& clauseSeparator();     // between the clauses of a sentence
const Text& progressIdle();
const Text& progressPreparing();
const Text& progressCount();  // persons done, persons in the run
const Text& progressDone();
const Text& progressStopped();
const Text& progressStopping();
const Text& progressClosing();
const Text& queuedDrops();
const Text& needKeysForCloud();
const Text& halfKeyPair();
const Text& logNotSaved();
const Text& saveLogTitle();
const Text& saveLogName();  // %1: date and time
const Text& saveLogFilter();
const Text& copyLogButton();
const Text& saveLogButton();
const Text& summaryDone();
const Text& summaryStopped();
const Text& summaryCopies();
const Text& previewSummaryDone();
const Text& previewSummaryStopped();
const Text& planCard();
const Text& planPortrait();
const Text& planNewName();
const Text& planStatus();
const Text& planWillRename();
const Text& planRenamed();
const Text& planCannotRename();
const Text& planName();
const Text& planNameTip();
const Text& planFailuresOnly();
const Text& logNameConfirmed();  // after " 处理成功" when the user typed the name
const Text& logInFolder();       // %1 a failure line, %2 the person's folder
const Text& logRunEngine();      // %1 the engine
const Text& logRunLimit();       // %1 the engine, %2 requests per second
const Text& clearListButton();
const Text& copyFolderLabel();
const Text& chooseCopyFolderButton();
const Text& openCopyFolderButton();
const Text& copyFolderDialogTitle();
const Text& undoTip();  // %1 time, %2 folder, %3 persons
const Text& undoNothingTip();
const Text& undoQuestion();  // %1 time, %2 folder, %3 persons
const Text& redoButton();
const Text& redoTip();  // %1 time, %2 folder, %3 persons
const Text& redoNothingTip();
const Text& redoQuestion();       // %1 time, %2 folder, %3 persons
const Text& redoFinished();       // %1 changes made again, %2 left as they are
const Text& listedCount();        // %1 pictures, %2 persons
const Text& listedAlready();      // %1 the folder
const Text& notAttemptedCount();  // %1 persons, %2 why the run stopped
const Text& dropNotRecognised();  // %1 why
const Text& planFolder();
// Undo, journal, settings and chosen-folder texts.
const Text& reasonPortraitAmbiguous();  // several files spell the portrait's name
const Text& reasonJournalUnwritable();  // the run's journal cannot be written
// "已删除超过保存期限的运行记录 <n> 份（连同保存的原图）", at the start of a run
const Text& logOldJournalsRemovedPrefix();
const Text& logOldJournalsRemovedSuffix();
const Text& logCardNotShrunk();        // after a success whose card could not be shrunk
const Text& folderMissingPrefix();     // before a chosen folder that is not there
const Text& notAFolderPrefix();        // before a chosen path that is no folder
const Text& undoReasonGone();          // the file a run left is gone
const Text& undoReasonChanged();       // the file differs from what the run left
const Text& undoReasonOldNameTaken();  // before the old name
const Text& undoRenamedBack();         // between a renamed file and its old name
const Text& undoReasonCannotRemove();
const Text& undoRemoved();             // after a copy undo removed
const Text& undoReasonOriginalGone();  // before the kept original's path
const Text& undoReasonCannotRestore();
const Text& undoRestored();          // after a file whose original came back
const Text& undoReasonPlaceTaken();  // a removed file's place holds another file
const Text& undoReasonKeptGone();    // before the kept file's path
const Text& undoReasonCannotPutBack();
const Text& undoPutBack();                  // after a removed file undo put back
const Text& undoJournalFailed();            // after a change the undo could not journal
const Text& undoReasonJournalUnwritable();  // the undo's own journal cannot be written
const Text& undoReasonDamagedLine();        // before the number of a journal line not read
const Text& undoLineSuffix();               // after that number
const Text& undoReasonRelativePath();       // a first-format journal's path without its folder
const Text& undoReasonOutside();    // a path outside the run's folders, or a name with a folder
const Text& undoReasonLink();       // a link where the run left a file
const Text& reasonNotAPlainFile();  // a card or portrait that is a link, device or pipe
const Text& reasonPortraitNotAPicture();  // before the picture's problem
const Text& logReplacedOtherCopy();  // after a success: before the folder the old copy came from
const Text& logOldCopyKeptAt();      // then: before where the old copy is kept
const Text& logOldCopyKeptEnd();     // and after it
const Text& undoLeftPrefix();        // after a path undo left, before the reason

// Held folders, the order of runs, retention and journals.
const Text& reasonFolderNotHeld();      // a person folder outside the run's folder, or a link now
const Text& undoReasonFolderNotHeld();  // a folder of the run that is a link now, or gone
const Text& logClockBehind();           // the clock is behind the newest journal: nothing removed
const Text& undoNothingToUndo();        // no run left that is not undone
const Text& undoNothingToRedo();        // no undo left that can be redone
const Text& journalNoKey();             // the key that checks journals is gone: %1 the key's path
const Text& journalUnverified();        // undo --list: a run whose journal cannot be checked
const Text& journalFirstFormat();       // a first-format journal, refused without the option
const Text& journalTooLarge();          // a journal above the size limit, refused unread
const Text& journalKeyMissingRun();     // a run refused: journals exist but their key is gone

const Text& fullWidthColon();  // between a reason and its detail

// %1, %2 ... of `pattern` replaced by `values` in their order (a value is not searched again).
Text filled(const Text& pattern, std::initializer_list<Text> values);
Text filled(const Text& pattern, const std::vector<Text>& values);

// A person's line that says where (the folder under the listed one) and why.
const Text& logPersonFailed();        // %1 what was read, %2 why, %3 the person's folder
const Text& logPersonFailedUnread();  // %1 why, %2 the person's folder (nothing was read)
const Text& logPersonNotAttempted();  // %1 why, %2 the person's folder
// A run's summary: the counts, what stopped it, how long it took, where the copies are, undo.
const Text& summaryCounts();         // %1 persons, %2 renamed, %3 failed
const Text& previewSummaryCounts();  // %1 persons, %2 could be renamed, %3 could not
const Text& summaryNotAttempted();   // %1 persons the run did not get to
const Text& summaryTook();           // %1 the time
const Text& summaryStoppedBy();      // %1 why the run stopped, %2 the counts
const Text& summaryNothingChanged();
const Text& summaryUndo();
const Text& durationSeconds();  // %1
const Text& durationMinutes();  // %1 minutes, %2 seconds
const Text& durationHours();    // %1 hours, %2 minutes
// Person folders a run cannot take a card from, each a failed person.
const Text& reasonCardMissing();
const Text& reasonCardOtherFormat();  // %1 the card's file name
const Text& reasonFolderTooDeep();    // the folder's path is longer than the system takes
const Text& reasonFolderUnreadable();
const Text& reasonFolderNotWritable();  // the person's folder may not be written

// The command line's texts (captions_command_line.cpp): help, usage errors, the lines around a
// run's log, undo and the list of runs (%1, %2 ...: filled in).
const Text& name();
const Text& cliDescription();
const Text& cliUsage();
const Text& cliOptions();
const Text& cliOptionsBadge();
const Text& cliCommand();
const Text& cliCommands();
const Text& cliArguments();
const Text& cliRequired();
const Text& cliNeeds();
const Text& cliTextValue();
const Text& cliNumberValue();
const Text& cliHelpFlag();
const Text& cliHelpFooter();
const Text& cliVersionFlag();
const Text& cliFolderArgument();
const Text& cliFileArgument();
const Text& cliJournalArgument();
const Text& cliListCommand();
const Text& cliListFolder();
const Text& cliSuffix();
const Text& cliBatchCommand();
const Text& cliBatchFolder();
const Text& cliApiKey();
const Text& cliSecretKey();
const Text& cliSettings();
const Text& cliIdKeyword();
const Text& cliPortraitKeyword();
const Text& cliSeparator();
const Text& cliOrder();
const Text& cliSurDir();
const Text& cliQps();
const Text& cliJobs();
const Text& cliDryRun();
const Text& cliShrinkCards();
const Text& cliKeepDays();
const Text& cliRoster();
const Text& cliForce();
const Text& cliServiceUrl();
const Text& cliCaFile();
const Text& cliEngine();
const Text& cliModels();
const Text& cliRecognizeCommand();
const Text& cliRecognizeFile();
const Text& cliRecognizeApiKey();
const Text& cliRecognizeSecretKey();
const Text& cliUndoCommand();
const Text& cliUndoJournal();
const Text& cliUndoList();
const Text& cliUndoRedo();
const Text& cliUndoFirstFormat();
const Text& cliRedoCommand();
const Text& cliRedoJournal();
const Text& cliErrorPrefix();
const Text& cliUsageHint();
const Text& cliNoCommand();
const Text& cliMissing();
const Text& cliUnexpected();
const Text& cliNeedsOther();
const Text& cliNotAllowed();
const Text& cliOutOfRange();
const Text& cliValueNotANumber();
const Text& cliNotANumber();
const Text& cliValueMissing();
const Text& cliTooManyValues();
const Text& cliFlagValue();
const Text& cliBadCommandLine();
const Text& cliHalfKeyFlags();
const Text& cliHalfKeyVariables();
const Text& cliNotUtf8();
const Text& cliFolderName();
const Text& cliFileName();
const Text& cliJournalName();
const Text& cliSurDirName();
const Text& cliRosterName();
const Text& cliNoSuchFileToRead();
const Text& cliNotAFile();
const Text& cliSettingsOthersMayRead();
const Text& cliSettingsNotOwned();
const Text& cliSettingsUnreadable();
const Text& cliSettingsIncomplete();
const Text& cliCloudNeedsKeys();
const Text& cliRosterSuffix();
const Text& cliRosterExists();
const Text& cliRosterNotAFile();
const Text& cliRosterFolder();
const Text& cliNoCardFound();
const Text& cliJournalLine();
const Text& cliNoRuns();
const Text& cliRunKind();
const Text& cliUndoKind();
const Text& cliRedoKind();
const Text& cliRunListLine();
const Text& cliRunUndone();
const Text& cliRunInterrupted();
const Text& cliRunStateSeparator();
const Text& cliRunState();
const Text& cliNothingToUndo();
const Text& cliNothingToRedo();
const Text& cliNoSuchJournal();
const Text& cliNotAJournal();
const Text& cliJournalNotAuthentic();
const Text& cliFinishingUndo();
const Text& cliUndoDone();
const Text& cliRedoDone();
const Text& cliUndoJournalLine();

// A problem's kind with its detail in the user's words; empty for none.
Text readProblem(const ReadProblem& problem);
Text pictureProblem(PictureProblem problem);
// The service's error code as a sentence with the code in brackets, e.g.
// "账号今天的调用次数已用完（代码 17）"; a code without a sentence "识别服务错误（代码 N）".
Text serviceError(long long code);

}  // namespace idr::captions
