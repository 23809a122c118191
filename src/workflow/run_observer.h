#pragma once

#include <array>
#include <optional>
#include <vector>

#include "recognition/card_fields.h"
#include "recognition/card_reader.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// The result text in the pieces the window's result box receives them: the first of number and
// name followed by the separator, the second, then one CR LF line per field the reading counts.
struct ResultPieces {
  std::optional<std::array<Text, 2>> numberAndName;  // absent when no order is selected
  std::vector<Text> lines;                           // each ends in CR LF

  Text joined() const;
};

// How one recognition ended. `resultText` is the result as shown: number, separator and name in
// the selected order, then the counted field lines.
struct RecognitionOutcome {
  Text resultText;
  Text number;
  Text name;
  Text failure;  // a plain reason; empty when both number and name were recognised
  bool recognised() const { return failure.empty(); }
};

// Whether a recognised result also goes to the clipboard (dropped pictures only).
enum class ResultCopy { none, toClipboard };

struct BatchProgress {
  int done = 0;   // identity-card pictures handled so far
  int total = 0;  // identity-card pictures in the rows of this run
};

// Whether a person's name is for the user to confirm.
enum class NameDoubt { none, userMayConfirm };

// What a batch run did, or in a dry run would do, with one person's folder.
enum class PersonOutcome { renamed, planned, failed };

// Whether the run got to a person at all: a run that stops leaves the rest not attempted.
enum class PersonAttempt { attempted, notAttempted };

struct PersonReport {
  Text card;      // the identity-card picture
  Text portrait;  // the portrait beside it; empty when the card could not be read
  Text newPath;   // the portrait's new name; empty when the card could not be read
  Text copyPath;  // where its copy goes
  PersonOutcome outcome = PersonOutcome::failed;
  PersonAttempt attempt = PersonAttempt::attempted;
  Text reason;  // failed: why, as the log says it
  // What the card's reading gave, checked or not (a failed person keeps what was read): the
  // number and name as the checks left them, and every field in the engine's order.
  Text number;
  Text name;
  std::vector<CardField> fields;
  // Failed only over the name while the number holds up: the user may type the name.
  NameDoubt nameDoubt = NameDoubt::none;
  // Who gave the name: the user, when they typed it in for a name in doubt.
  NameSource nameSource = NameSource::engine;
  // The fields the checks refused (a misread name, a number that fails): never shown as if
  // they were the card's.
  std::vector<CardFieldKind> refusedFields;
};

// What recognitions and runs report while they work. The window shows it in its controls; the
// command line prints the log and a progress bar. Every report is optional.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  virtual void pictureOpened(const Bytes& /*picture*/) {}
  virtual void readingStarted() {}
  virtual void resultReady(const ResultPieces& /*pieces*/) {}
  virtual void recognitionEnded(const RecognitionOutcome& /*outcome*/, ResultCopy /*copy*/) {}
  // One log line, without its line end.
  virtual void logLine(const Text& /*line*/) {}
  virtual void progress(const BatchProgress& /*progress*/) {}
  // After a person's log line, the same outcome in parts.
  virtual void personReported(const PersonReport& /*report*/) {}
};

}  // namespace idr
