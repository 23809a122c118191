#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "recognition/card_reader.h"
#include "recognition/cloud/service_endpoint.h"
#include "recognition/cloud/token_cache.h"
#include "text/text.h"
#include "workflow/batch_renaming.h"
#include "workflow/card_engines.h"
#include "workflow/chosen_folder.h"
#include "workflow/delivered_result.h"
#include "workflow/picture_listing.h"
#include "workflow/recognition_queue.h"
#include "workflow/run_observer.h"
#include "workflow/run_options.h"
#include "workflow/run_plan.h"
#include "workflow/run_undo.h"

namespace idr {

// Makes the reader a run or a drop reads cards with: the engine, the service, the key pair and
// the request limit come from the options; `tokens` is the window's token cache, kept while it
// is open.
using CardReaderFactory = std::function<std::shared_ptr<CardReader>(
    const RunOptions& options, const std::shared_ptr<TokenCache>& tokens)>;

// The key pair a dropped picture is read with: the typed pair when both boxes are filled, the
// built-in pair when both are empty, none when only one is filled.
std::optional<KeyPair> keysForDrop(const KeyPair& typed);

// The window's handlers. Each takes what it works on as values, made by the window on its own
// thread when the user starts it; nothing here knows the window. Recognitions (runs, previews,
// dropped pictures, undos) go through one queue and run one after another on its worker
// thread, reporting to `observer` from there; the window's thread never waits for the service.
class Workflows {
 public:
  explicit Workflows(RunObserver& observer, CardReaderFactory makeReader = makeCardReader);
  ~Workflows();  // shutdown()
  Workflows(const Workflows&) = delete;
  Workflows& operator=(const Workflows&) = delete;

  // openFolderButton: `folder` is what the folder dialog returned (empty when cancelled). Walks
  // it on the caller's thread, handing each picture with `suffix` to `sink`. A folder that is
  // not there or is no folder lists nothing; the window shows folderProblemText() for it.
  FolderProblem onOpenFolderChosen(const Text& folder, const Text& suffix, const ListingSink& sink);

  // startButton: queues a batch run over `rows` (the picture list, top row first). With a plan
  // (made by a preview of the same rows and options), the cards it read are not read again: a
  // card is read only when its file changed since. The future holds the run's summary, or
  // nothing when a stop dropped the run before it started; `then` is told the same, after the
  // run's last report.
  std::future<std::optional<BatchSummary>> onStartClicked(
      std::vector<Text> rows, RunOptions options, std::shared_ptr<const RunPlan> plan = nullptr,
      ResultListener<BatchSummary> then = {});

  // previewButton: a dry run over `rows` that keeps what it read in `readings`, for the plan.
  std::future<std::optional<BatchSummary>> onPreviewClicked(std::vector<Text> rows,
                                                            RunOptions options,
                                                            std::shared_ptr<PlanReadings> readings,
                                                            ResultListener<BatchSummary> then = {});

  // The undo button: queues the undo of the run that wrote `journal`; each change undone or left
  // alone gets a log line. The future (and `then`) holds the summary, or nothing when the undo
  // was dropped. `journal` is what newestUndoableRun gives (or an interrupted undo it names:
  // finished first).
  std::future<std::optional<UndoSummary>> onUndoLastRunClicked(
      const Text& journal, const Text& dataFolder, ResultListener<UndoSummary> then = {});

  // The redo button: queues the redo of the undo that wrote `undoJournal` (newestRedoableUndo
  // names it): the run's changes are made again where the files are as the undo left them.
  std::future<std::optional<UndoSummary>> onRedoLastUndoClicked(
      const Text& undoJournal, const Text& dataFolder, ResultListener<UndoSummary> then = {});

  // Files dropped on the window: each is recognised in turn, in the order given, with the key
  // pair keysForDrop gives for options.keys (the boxes as they were at the drop). False, and
  // nothing queued, when only one of the keys is given. `ended`, when given, is told once for
  // each file when its recognition has ended or was dropped.
  bool onPictureDropped(const std::vector<Text>& paths, RunOptions options,
                        const std::function<void()>& ended = {});

  // Ends a listing under way at its next folder (the window's close asks this while the listing
  // handles its events). A new listing starts afresh.
  void requestStopListing();

  // Drops queued work and stops a batch run: transfers under way end within a second, the
  // persons not yet attempted are logged as such.
  void requestStop();
  bool waitUntilIdle(std::chrono::milliseconds timeout);
  bool busy();

  // Stops the work and ends the worker.
  void shutdown();

 private:
  RunObserver& observer_;
  CardReaderFactory makeReader_;
  std::shared_ptr<TokenCache> tokens_ = std::make_shared<TokenCache>();
  StopFlag listingStop_;
  RecognitionQueue queue_;
};

}  // namespace idr
