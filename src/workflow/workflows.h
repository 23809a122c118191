#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "recognition/card_reader.h"
#include "recognition/service_endpoint.h"
#include "text/text.h"
#include "workflow/batch_renaming.h"
#include "workflow/controls.h"
#include "workflow/controls_mapping.h"
#include "workflow/recognition_queue.h"
#include "workflow/run_options.h"

namespace idr {

// Makes the reader a run or a drop reads cards with.
using CardReaderFactory =
    std::function<std::unique_ptr<CardReader>(const ServiceEndpoint&, const KeyPair&)>;

// The cloud service client.
std::unique_ptr<CardReader> makeCloudCardReader(const ServiceEndpoint& service,
                                                const KeyPair& keys);

// The key pair a dropped picture is read with: the typed pair when both boxes are filled, the
// built-in pair when both are empty, none when only one is filled.
std::optional<KeyPair> keysForDrop(const KeyPair& typed);

// The window's handlers. Recognitions (batch runs and dropped pictures) go through one queue and
// run one after another on its worker thread; the window's thread never waits for the service.
class Workflows {
 public:
  // `base`: where the service answers and where renamed portraits are copied; the rest of a
  // run's options comes from the controls when the run starts.
  explicit Workflows(Controls& controls, RunOptions base = {},
                     CardReaderFactory makeReader = makeCloudCardReader);
  ~Workflows();  // shutdown()
  Workflows(const Workflows&) = delete;
  Workflows& operator=(const Workflows&) = delete;

  // openFolderButton: `folder` is what the folder dialog returned (empty when cancelled).
  void onOpenFolderChosen(const Text& folder);

  // startButton: takes the rows of pictureList as they are now and queues a batch run over them.
  // The future holds the run's summary; it is broken (get() throws) when a stop drops the run
  // before it started. The window may ignore it.
  // A dry run (`RunMode::dryRun`) reads the cards and reports what it would do, changing nothing.
  std::future<BatchSummary> onStartClicked(RunMode mode = RunMode::changeFiles);

  // Files dropped on the window: each is recognised in turn, in the order given, with the key
  // pair keysForDrop gives for the key boxes as they are now. False, and nothing queued, when
  // only one of the boxes is filled.
  bool onPictureDropped(const std::vector<Text>& paths);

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
  ControlsObserver observer_;
  RunOptions base_;
  CardReaderFactory makeReader_;
  StopFlag listingStop_;
  RecognitionQueue queue_;
};

}  // namespace idr
