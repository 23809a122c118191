#pragma once

#include <chrono>
#include <deque>
#include <vector>

namespace fake_ocr {

using Clock = std::chrono::steady_clock;

// Arrival times of the identity-card requests: how many fall in the limit's window, the most
// that ever fell in one true second, and how many arrived in each second since the first.
class RateWindow {
 public:
  // Counts an arrival; returns how many arrivals (this one included) lie within the last
  // `window` (at most a second).
  int arrive(Clock::time_point now, std::chrono::milliseconds window);
  int peakPerSecond() const { return peak_; }
  const std::vector<int>& perSecond() const { return perSecond_; }

  // The limit counts arrivals within the last 800 ms by default rather than a whole second: a
  // client that starts at most N requests per second by its own clock sees them arrive with
  // some scheduling jitter, and must still never be refused, while a burst always is.
  static constexpr std::chrono::milliseconds kDefaultLimitWindow{800};

 private:
  std::deque<Clock::time_point> lastSecond_;  // arrivals within the last true second
  std::vector<int> perSecond_;
  Clock::time_point first_;
  int peak_ = 0;
};

}  // namespace fake_ocr
