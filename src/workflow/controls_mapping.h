#pragma once

#include "platform/stop_flag.h"
#include "text/text.h"
#include "workflow/controls.h"
#include "workflow/run_observer.h"
#include "workflow/run_options.h"

namespace idr {

// How the window's controls stand for the runs: which control shows what a run reports, and
// which control holds which option.

// Shows what recognitions and runs report in the window's controls: the picture in the preview,
// the status label while a card is read and after a failure, the result in resultEdit (and on
// the clipboard when asked), log lines in logEdit.
class ControlsObserver : public RunObserver {
 public:
  explicit ControlsObserver(Controls& controls) : controls_(controls) {}

  void pictureOpened(const Bytes& picture) override;
  void readingStarted() override;
  Text resultReady(const ResultPieces& pieces) override;
  void recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) override;
  void logLine(const Text& line) override;
  void progress(const BatchProgress& progress) override;
  void personReported(const PersonReport& report) override;

 private:
  Controls& controls_;
};

// The options of a batch run as the controls hold them now (suffix, keywords, separator, order,
// key pair); where the service answers and where copies go come from `base`.
RunOptions runOptionsFromControls(Controls& controls, const RunOptions& base);

// Lists every picture under `folder` with the selected suffix at the top of pictureList (the
// list ends in the reverse of the order found), letting the window handle its events once per
// folder visited. An empty folder (a cancelled dialog) lists nothing.
void listPictureFolder(Controls& controls, const Text& folder, const StopFlag* stop = nullptr);

}  // namespace idr
