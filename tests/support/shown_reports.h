#pragma once

#include <mutex>
#include <vector>

#include "text/bytes.h"
#include "text/text.h"
#include "workflow/run_observer.h"

namespace idr::test {

// What the window would show of the reports of runs and recognitions, kept in memory for the
// tests that need no window: the preview picture, the status caption and whether it shows, the
// result box, the clipboard and the log. Safe to use from several threads.
class ShownReports : public RunObserver {
 public:
  void pictureOpened(const Bytes& picture) override;
  void readingStarted() override;
  void resultReady(const ResultPieces& pieces) override;
  void recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) override;
  void logLine(const Text& line) override;

  Bytes preview();
  Text statusCaption();
  bool statusVisible();
  Text result();  // the result box, as number, separator, name and the field lines
  void setResult(const Text& text);
  Text clipboard();
  bool clipboardWasSet();
  void setClipboard(const Text& text);
  Text log();  // every line with its CR LF

 private:
  std::mutex lock_;
  Bytes preview_;
  Text statusCaption_;
  bool statusVisible_ = true;
  Text result_;
  Text clipboard_;
  bool clipboardSet_ = false;
  Text log_;
};

}  // namespace idr::test
