#pragma once

#include <chrono>
#include <mutex>

#include "platform/stop_flag.h"

namespace idr {

// Keeps the card requests of a run under the account's limit of requests per second: each
// request gets its own start time, at least 1/limit after the one before, whichever thread
// sends it. A refusal for the rate (error 18) holds every later start back a while.
class RequestPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // 0 or less: no limit.
  explicit RequestPacer(int requestsPerSecond);

  // Waits for this request's start time; false when `stop` was raised first (within ~0.1 s).
  bool waitTurn(const StopFlag& stop);

  // No request starts before `pause` from now.
  void holdBack(std::chrono::milliseconds pause);

  int requestsPerSecond() const { return requestsPerSecond_; }

 private:
  int requestsPerSecond_;
  Clock::duration spacing_;
  std::mutex lock_;
  Clock::time_point nextStart_;
};

// Sleeps for `pause`, waking every 0.1 s to look at `stop`; false when it was raised.
bool sleepUnlessStopped(std::chrono::milliseconds pause, const StopFlag& stop);

}  // namespace idr
