#pragma once

#include "text/text.h"

namespace idr::captions {

// The system's own Chinese texts, as texts (the source files are UTF-8).

const Text& statusWaiting();       // statusLabel at start-up
const Text& statusRecognising();   // statusLabel while a recognition runs
const Text& statusFailedPrefix();  // statusLabel after a failed recognition, before the reason
const Text& defaultIdKeyword();
const Text& defaultPortraitKeyword();
const Text& logSucceeded();        // after the result in the log line
const Text& logFailedPrefix();     // after the result (or path), before the reason
const Text& logDryRunPrefix();     // after the result, before what would be done
const Text& logNotListedPrefix();  // after a path the listing left out, before the reason

// Plain failure reasons.
const Text& reasonTokenFailed();    // the token exchange gave no usable reply
const Text& reasonNoReply();        // the recognition exchange gave no reply or no JSON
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

const Text& fullWidthColon();  // between a reason and its detail

// Turns a UTF-8 literal into a text (for texts outside this list).
Text fromUtf8(const char* utf8);

}  // namespace idr::captions
