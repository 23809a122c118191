#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/stop_flag.h"

namespace idr {

// One worker thread that runs recognition jobs one at a time, in the order they were posted, so
// no two of them share the current picture, the preview or resultEdit at once.
class RecognitionQueue {
 public:
  using Job = std::function<void(const StopFlag&)>;

  RecognitionQueue();
  ~RecognitionQueue();  // stop()
  RecognitionQueue(const RecognitionQueue&) = delete;
  RecognitionQueue& operator=(const RecognitionQueue&) = delete;

  // Ignored after stop().
  void post(Job job);

  // Drops the jobs that have not started and asks the running one to stop at its next step.
  // Jobs posted afterwards run normally.
  void requestStop();

  // True when no job runs or waits; waits at most `timeout` for that.
  bool waitUntilIdle(std::chrono::milliseconds timeout);
  bool busy();

  // requestStop(), then waits for the running job and ends the worker.
  void stop();

 private:
  void work();

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool running_ = false;  // a job is being run
  bool ending_ = false;
  StopFlag stopFlag_;
  std::thread worker_;
};

}  // namespace idr
