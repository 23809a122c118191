#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include "recognition/idcard_recognition.h"
#include "text/text.h"
#include "workflow/controls.h"
#include "workflow/globals.h"
#include "workflow/recognition_queue.h"

namespace idr {

// The folder "sur" beside the program, where renamed portraits are copied.
Text defaultSurFolder();

// The picture suffix of a suffixCombo index: ".jpg", ".png", ".bmp"; empty for any other.
Text pictureSuffix(int suffixIndex);

// Lists every picture under `folder` whose name ends in the selected suffix (letter case
// ignored) at the top of pictureList: the list ends in the reverse of the order found, a
// folder's sub-folders walked after its own pictures. Runs on the calling thread and lets the
// window handle its events once per folder visited. An empty folder (a cancelled dialog) lists
// nothing; folders whose names begin with "." are skipped; a directory link back into a folder
// the walk is already inside is not followed.
// A stop request (checked once per folder, after the window's events) ends the walk early.
void listPictureFolder(Controls& controls, const Text& folder, const StopFlag* stop = nullptr);

struct BatchProgress {
  int done = 0;   // identity-card pictures handled so far
  int total = 0;  // identity-card pictures in the rows of this run
};

struct BatchSummary {
  int persons = 0;    // identity-card pictures handled
  int succeeded = 0;  // portrait renamed (or already renamed) and copied
  int failed = 0;
  bool stopped = false;  // a stop was requested before every person was handled
};

struct BatchOptions {
  ServiceEndpoint service;
  Text surFolder;  // where renamed portraits are copied; empty: defaultSurFolder()
  // Recognise and log what would be renamed and copied, but change no file (no downscale).
  bool dryRun = false;
  // Called on the run's thread after each identity-card picture.
  std::function<void(const BatchProgress&)> onProgress;
};

// The batch renaming run over `rows` (the pictureList rows as they were when the run started),
// top row first, with the suffix, keywords, keys, order and separator of the controls. Writes one
// log line per identity-card picture: "<result> 处理成功" when the portrait was renamed and
// copied, "<result or path> 处理失败：<reason>" otherwise (then nothing is renamed or copied).
BatchSummary runBatchRenaming(Controls& controls, const std::vector<Text>& rows,
                              const BatchOptions& options, const StopFlag& stop);

// Shows the dropped picture, makes it the current picture and recognises it with the built-in
// key pair (the result goes to resultEdit and, when recognised, to the clipboard).
RecognitionOutcome recognizeDroppedFile(Controls& controls, const Text& path,
                                        const ServiceEndpoint& service,
                                        const RecognitionOptions& options = {});

// The window's handlers. Recognitions (batch runs and dropped pictures) go through one queue and
// run one after another on its worker thread; the window's thread never waits for the service.
class Workflows {
 public:
  explicit Workflows(Controls& controls, BatchOptions options = {});
  ~Workflows();  // shutdown()
  Workflows(const Workflows&) = delete;
  Workflows& operator=(const Workflows&) = delete;

  // openFolderButton: `folder` is what the folder dialog returned (empty when cancelled).
  void onOpenFolderChosen(const Text& folder);

  // startButton: takes the rows of pictureList as they are now and queues a batch run over them.
  // The future holds the run's summary; it is broken (get() throws) when a stop drops the run
  // before it started. The window may ignore it.
  std::future<BatchSummary> onStartClicked();

  // Files dropped on the window: each is recognised in turn, in the order given.
  void onPictureDropped(const std::vector<Text>& paths);

  // Ends a listing under way at its next folder (the window's close asks this while the listing
  // handles its events). A new listing starts afresh.
  void requestStopListing();

  // Drops queued work and stops a batch run between two persons.
  void requestStop();
  bool waitUntilIdle(std::chrono::milliseconds timeout);
  bool busy();

  // For the window's close: stops the work and ends the worker, handling the window's events
  // (controls.processPendingEvents()) while it waits so a worker waiting for a control finishes.
  void shutdown();

 private:
  Controls& controls_;
  BatchOptions options_;
  StopFlag listingStop_;
  RecognitionQueue queue_;
};

}  // namespace idr
