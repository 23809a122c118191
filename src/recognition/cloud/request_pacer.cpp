/*
 * Gives card requests start times: under a mutex, each waitTurn takes the shared next start and
 * moves it one spacing later. holdBack pushes that next start later. Callers sleep outside the
 * lock until their slot, in steps of at most 100 ms, checking `stop`.
 */
#include "recognition/cloud/request_pacer.h"

#include <algorithm>
#include <thread>

namespace idr {

namespace {

// Stop is checked before the clock, so a raised stop returns false even once the time has come.
bool sleepUntilUnlessStopped(RequestPacer::Clock::time_point until, const StopFlag& stop) {
  constexpr auto kLook = std::chrono::milliseconds(100);
  for (;;) {
    if (stop.requested()) return false;
    const auto now = RequestPacer::Clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<RequestPacer::Clock::duration>(until - now, kLook));
  }
}

}  // namespace

RequestPacer::RequestPacer(int requestsPerSecond)
    : requestsPerSecond_(std::max(requestsPerSecond, 0)),
      // A fiftieth more than 1/limit apart: N+1 starts then never fall within one second,
      // even when the service counts a second with both of its ends.
      spacing_(requestsPerSecond_ > 0
                   ? std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(1020)) /
                         requestsPerSecond_
                   : Clock::duration::zero()),
      nextStart_(Clock::now()) {
}

bool RequestPacer::waitTurn(const StopFlag& stop) {
  if (requestsPerSecond_ <= 0) return !stop.requested();
  Clock::time_point start;
  {
    std::lock_guard guard(lock_);
    // With a limit of 5, the spacing is 1020 ms / 5 = 204 ms. The slot is reserved under the lock,
    // but the wait for it happens after the lock is released.
    start = std::max(nextStart_, Clock::now());
    nextStart_ = start + spacing_;
  }
  return sleepUntilUnlessStopped(start, stop);
}

void RequestPacer::holdBack(std::chrono::milliseconds pause) {
  std::lock_guard guard(lock_);
  nextStart_ = std::max(nextStart_, Clock::now() + pause);
}

bool sleepUnlessStopped(std::chrono::milliseconds pause, const StopFlag& stop) {
  return sleepUntilUnlessStopped(RequestPacer::Clock::now() + pause, stop);
}

}  // namespace idr
