/*
 * Holds the values shared across the program: two atomics and a picture path behind a mutex made
 * on first use.
 */
#include "workflow/globals.h"

#include <mutex>
#include <utility>

namespace idr {

std::atomic<int> idCardMode{0};
std::atomic<int> currentPictureWidth{0};

namespace {

std::mutex& pathLock() {
  static std::mutex lock;
  return lock;
}

Text& pathValue() {
  static Text value;
  return value;
}

}  // namespace

Text currentPicturePath() {
  std::lock_guard guard(pathLock());
  return pathValue();
}

void setCurrentPicturePath(const Text& path) {
  Text previous;
  {
    std::lock_guard guard(pathLock());
    // The old path moves into `previous`, so it is released only after the lock is.
    previous = std::exchange(pathValue(), path);
  }
}

void onMainWindowCreated() {
  idCardMode = 1;
}

void releaseGlobals() {
  setCurrentPicturePath({});
}

}  // namespace idr
