#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "workflow/run_observer.h"

class QLabel;
class QPlainTextEdit;

namespace idr {

class LogView;
class PicturePreview;

// The window's widgets that show what a run or a recognition reports.
struct RunWidgets {
  PicturePreview* preview = nullptr;
  QLabel* status = nullptr;
  QPlainTextEdit* result = nullptr;
  LogView* log = nullptr;
};

// Shows the reports of runs and recognitions in the window, on the window's thread: the picture
// in the preview, the status while a card is read and after a failure, the result (number and
// name, then one line per counted field) with its first line in view, the clipboard for a
// dropped picture, and the log, where a person's line is marked by the outcome reported after it
// and a failure names the person's folder.
class WindowRunEffects final : public RunObserver {
 public:
  WindowRunEffects(RunWidgets widgets, std::function<void(const BatchProgress&)> showProgress,
                   std::function<void(const PersonReport&)> showPerson);

  void pictureOpened(const Bytes& picture) override;
  void readingStarted() override;
  void resultReady(const ResultPieces& pieces) override;
  void recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) override;
  void logLine(const Text& line) override;
  void progress(const BatchProgress& progress) override;
  void personReported(const PersonReport& report) override;

  // Writes a line still waiting for its person's outcome: one that had none (an undo's, say).
  void flushLog();

 private:
  RunWidgets widgets_;
  std::function<void(const BatchProgress&)> showProgress_;
  std::function<void(const PersonReport&)> showPerson_;
  std::optional<QString> heldLine_;
};

}  // namespace idr
