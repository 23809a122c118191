/*
 * Records request arrivals: arrive buckets each by whole seconds since the first, trims a deque to
 * the last true second for the peak, and counts arrivals inside the caller's window.
 */
#include "rate_window.h"

#include <algorithm>

namespace fake_ocr {

int RateWindow::arrive(Clock::time_point now, std::chrono::milliseconds window) {
  if (perSecond_.empty()) first_ = now;
  const auto second = static_cast<std::size_t>(
      std::chrono::duration_cast<std::chrono::seconds>(now - first_).count());
  // Pads with zeros so quiet seconds keep a 0 bucket, e.g. an arrival at 3.4 s sizes it to 4.
  if (perSecond_.size() <= second) perSecond_.resize(second + 1, 0);
  ++perSecond_[second];

  // Half-open windows (now - length, now]: arrivals exactly one period apart never share one.
  while (!lastSecond_.empty() && lastSecond_.front() <= now - std::chrono::seconds(1))
    lastSecond_.pop_front();
  lastSecond_.push_back(now);
  peak_ = std::max(peak_, static_cast<int>(lastSecond_.size()));
  return static_cast<int>(std::count_if(lastSecond_.begin(), lastSecond_.end(),
                                        [&](Clock::time_point t) { return t > now - window; }));
}

}  // namespace fake_ocr
