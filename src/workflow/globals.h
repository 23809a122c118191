#pragma once

#include <atomic>

#include "text/text.h"

namespace idr {

// The values that the window and the recognitions share for the whole run of the program.

// 1 once the main window exists (the command line sets it as well); nothing clears it.
extern std::atomic<int> idCardMode;

// Width in pixels of the picture being recognised, as measured by the last recognition.
extern std::atomic<int> currentPictureWidth;

// Path of the picture being recognised. Read and replaced under a lock, so a reader never sees
// a value that another thread is releasing.
Text currentPicturePath();
void setCurrentPicturePath(const Text& path);

// What the window does once it and its controls exist (besides registering its drop target).
void onMainWindowCreated();

// Releases the shared values on the way out.
void releaseGlobals();

}  // namespace idr
