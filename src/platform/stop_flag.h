#pragma once

#include <atomic>

namespace idr {

// Asked by a long job between its steps, and by a transfer while it waits: true once a stop
// was requested. Set from any thread.
class StopFlag {
 public:
  bool requested() const { return requested_.load(); }
  void request() { requested_ = true; }
  void reset() { requested_ = false; }

 private:
  std::atomic<bool> requested_{false};
};

}  // namespace idr
