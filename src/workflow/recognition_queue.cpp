/*
 * A single worker thread, started by the constructor, takes jobs from the queue in order and runs
 * each one outside the lock with the shared stop flag. requestStop and stop empty the queue, and
 * raise the flag only while a job runs. stop also sets ending_, so later posts are ignored and the
 * worker returns; it then joins the worker.
 */
#include "workflow/recognition_queue.h"

namespace idr {

RecognitionQueue::RecognitionQueue() : worker_([this] { work(); }) {
}

RecognitionQueue::~RecognitionQueue() {
  stop();
}

void RecognitionQueue::post(Job job) {
  {
    std::lock_guard guard(lock_);
    if (ending_) return;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void RecognitionQueue::requestStop() {
  std::deque<Job> dropped;
  {
    std::lock_guard guard(lock_);
    dropped.swap(jobs_);
    if (running_) stopFlag_.request();
  }
  changed_.notify_all();
  // The dropped jobs (and what they hold, such as promises) are released outside the lock.
}

bool RecognitionQueue::waitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, timeout, [this] { return !running_ && jobs_.empty(); });
}

bool RecognitionQueue::busy() {
  std::lock_guard guard(lock_);
  return running_ || !jobs_.empty();
}

void RecognitionQueue::stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard guard(lock_);
    ending_ = true;
    dropped.swap(jobs_);
    if (running_) stopFlag_.request();
  }
  changed_.notify_all();
  dropped.clear();
  if (worker_.joinable()) worker_.join();
}

void RecognitionQueue::work() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // ending, nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    // Reset for each job, so a stop meant for an earlier job does not cancel this one.
    stopFlag_.reset();
    guard.unlock();
    job(stopFlag_);
    // The job's captures are released before running_ drops, so a caller woken by waitUntilIdle no
    // longer shares them.
    job = nullptr;
    guard.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace idr
