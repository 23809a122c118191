#pragma once

#include "text/text.h"
#include "workflow/roster.h"
#include "workflow/run_observer.h"

namespace idr {

// Passes everything a run reports on to `next` and keeps a roster row for each person, in the
// order the run reports them, which is the run's order. A front end puts it between the run and
// its own observer when the user asked for a roster.
class RosterRecorder : public RunObserver {
 public:
  RosterRecorder(RunObserver& next, const Text& runFolder);

  const Roster& roster() const { return roster_; }

  void pictureOpened(const Bytes& picture) override;
  void readingStarted() override;
  void resultReady(const ResultPieces& pieces) override;
  void recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) override;
  void logLine(const Text& line) override;
  void progress(const BatchProgress& progress) override;
  void personReported(const PersonReport& report) override;

 private:
  RunObserver& next_;
  Roster roster_;
};

}  // namespace idr
