#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "workflow/run_observer.h"

namespace idr {

// What the worker reports, carried over to the window's thread: each report is copied and handed
// to `target` there, in the order made, and the worker goes on at once. Reports that arrive after
// `receiver` is gone are dropped.
class QueuedRunObserver final : public RunObserver {
 public:
  // `target` lives on the thread of `receiver` and as long as it.
  QueuedRunObserver(QObject* receiver, RunObserver& target)
      : receiver_(receiver), target_(target) {}

  void pictureOpened(const Bytes& picture) override;
  void readingStarted() override;
  void resultReady(const ResultPieces& pieces) override;
  void recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) override;
  void logLine(const Text& line) override;
  void progress(const BatchProgress& progress) override;
  void personReported(const PersonReport& report) override;

 private:
  void post(std::function<void()> call);

  QPointer<QObject> receiver_;
  RunObserver& target_;
};

}  // namespace idr
