/*
 * Forwards each report from a worker thread to the target observer on the receiver's thread. Every
 * override copies its arguments into a lambda, and post() queues that lambda on the receiver's
 * event loop, so the worker never waits.
 */
#include "app/queued_run_observer.h"

#include <QMetaObject>

namespace idr {

void QueuedRunObserver::post(std::function<void()> call) {
  // The QPointer reads null once the receiver is destroyed, so a report posted after that is
  // dropped rather than queued onto a destroyed object.
  QObject* receiver = receiver_.data();
  if (receiver == nullptr) return;
  QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

void QueuedRunObserver::pictureOpened(const Bytes& picture) {
  post([this, picture] { target_.pictureOpened(picture); });
}

void QueuedRunObserver::readingStarted() {
  post([this] { target_.readingStarted(); });
}

void QueuedRunObserver::resultReady(const ResultPieces& pieces) {
  post([this, pieces] { target_.resultReady(pieces); });
}

void QueuedRunObserver::recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) {
  post([this, outcome, copy] { target_.recognitionEnded(outcome, copy); });
}

void QueuedRunObserver::logLine(const Text& line) {
  post([this, line] { target_.logLine(line); });
}

void QueuedRunObserver::progress(const BatchProgress& progress) {
  post([this, progress] { target_.progress(progress); });
}

void QueuedRunObserver::personReported(const PersonReport& report) {
  post([this, report] { target_.personReported(report); });
}

}  // namespace idr
