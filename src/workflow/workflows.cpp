/*
 * Binds the window's handlers to one recognition queue: each queued handler wraps its listener in
 * a shared DeliveredResult, returns that result's future at once, and posts a job that builds its
 * card reader from the options and the shared token cache on the worker thread. Folder listing
 * alone runs on the caller's thread, under its own stop flag apart from the queue's. Undo and redo
 * post the same job and differ only in the journal given.
 */
#include "workflow/workflows.h"

#include <memory>

#include "workflow/card_recognition.h"

namespace idr {

Workflows::Workflows(RunObserver& observer, CardReaderFactory makeReader)
    : observer_(observer), makeReader_(std::move(makeReader)) {
}

Workflows::~Workflows() {
  // Queued jobs reach observer_, makeReader_ and tokens_ through `this`, so the queue is stopped
  // before any of them can outlive the object.
  shutdown();
}

FolderProblem Workflows::onOpenFolderChosen(const Text& folder, const Text& suffix,
                                            const ListingSink& sink) {
  if (folder.empty()) return FolderProblem::none;  // the dialog was cancelled
  const FolderProblem problem = checkChosenFolder(folder);
  if (problem != FolderProblem::none) return problem;
  // Clears a stop asked of an earlier listing; left set, it would cut this new listing short.
  listingStop_.reset();
  listPictures(folder, suffix, sink, &listingStop_);
  return FolderProblem::none;
}

std::future<std::optional<UndoSummary>> Workflows::onUndoLastRunClicked(
    const Text& journal, const Text& dataFolder, ResultListener<UndoSummary> then) {
  auto promise = std::make_shared<DeliveredResult<UndoSummary>>(std::move(then));
  std::future<std::optional<UndoSummary>> summary = promise->future();
  queue_.post([this, promise, journal, dataFolder](const StopFlag&) {
    UndoSummary undone;
    // An empty journal skips undoRun and delivers a default summary: journalRead false, problem
    // none, nothing undone.
    if (!journal.empty()) undone = undoRun(journal, dataFolder, observer_);
    // Reached whether or not anything was undone, so a job that ran always hands `then` a summary.
    promise->deliver(undone);
  });
  return summary;
}

std::future<std::optional<UndoSummary>> Workflows::onRedoLastUndoClicked(
    const Text& undoJournal, const Text& dataFolder, ResultListener<UndoSummary> then) {
  // A redo is the undo of an undo: the same work, on the undo's journal.
  return onUndoLastRunClicked(undoJournal, dataFolder, std::move(then));
}

std::optional<KeyPair> keysForDrop(const KeyPair& typed) {
  const bool api = !typed.apiKey.empty();
  const bool secret = !typed.secretKey.empty();
  // Example: apiKey filled and secretKey empty give api true and secret false, so neither of the
  // first two returns applies and the drop is refused.
  if (api && secret) return typed;
  if (!api && !secret) return defaults::builtInKeyPair();
  return std::nullopt;
}

std::future<std::optional<BatchSummary>> Workflows::onStartClicked(
    std::vector<Text> rows, RunOptions options, std::shared_ptr<const RunPlan> plan,
    ResultListener<BatchSummary> then) {
  auto promise = std::make_shared<DeliveredResult<BatchSummary>>(std::move(then));
  std::future<std::optional<BatchSummary>> summary = promise->future();
  queue_.post([this, rows = std::move(rows), options = std::move(options), plan = std::move(plan),
               promise](const StopFlag& stop) {
    // The reader is made inside the job, from this click's options, while tokens_ lets every job
    // share the window's token cache.
    const std::shared_ptr<CardReader> engine = makeReader_(options, tokens_);
    if (!plan) {
      promise->deliver(runBatchRenaming(rows, options, *engine, observer_, stop));
      return;
    }
    PlannedCardReader planned(*plan, *engine);
    promise->deliver(runBatchRenaming(rows, options, planned, observer_, stop));
  });
  return summary;
}

std::future<std::optional<BatchSummary>> Workflows::onPreviewClicked(
    std::vector<Text> rows, RunOptions options, std::shared_ptr<PlanReadings> readings,
    ResultListener<BatchSummary> then) {
  auto promise = std::make_shared<DeliveredResult<BatchSummary>>(std::move(then));
  std::future<std::optional<BatchSummary>> summary = promise->future();
  // Set before posting, so whatever mode the window sent, a preview runs dry.
  options.mode = RunMode::dryRun;
  queue_.post([this, rows = std::move(rows), options = std::move(options),
               readings = std::move(readings), promise](const StopFlag& stop) {
    const std::shared_ptr<CardReader> engine = makeReader_(options, tokens_);
    // `readings` is shared with the caller, so once the future is ready the caller holds what the
    // preview read.
    RecordingCardReader recording(*engine, readings);
    promise->deliver(runBatchRenaming(rows, options, recording, observer_, stop));
  });
  return summary;
}

bool Workflows::onPictureDropped(const std::vector<Text>& paths, RunOptions options,
                                 const std::function<void()>& ended) {
  // The keys are chosen once for every path, so a refusal happens before any job is queued.
  const std::optional<KeyPair> keys = keysForDrop(options.keys);
  if (!keys) return false;
  options.keys = *keys;
  for (const Text& path : paths) {
    // No job is made for an empty path, so `ended` is not told about it.
    if (path.empty()) continue;
    // Told when the job is let go: after its recognition, or when a stop drops it.
    auto end = std::make_shared<DeliveredResult<bool>>([ended](const std::optional<bool>&) {
      if (ended) ended();
    });
    queue_.post([this, path, options, end](const StopFlag& stop) {
      // A stop asked before this job began leaves without making a reader or reading the file.
      if (stop.requested()) return;
      const std::shared_ptr<CardReader> reader = makeReader_(options, tokens_);
      recognizeDroppedFile(path, *reader, observer_, stop);
      end->deliver(true);
    });
  }
  return true;
}

void Workflows::requestStopListing() {
  listingStop_.request();
}

void Workflows::requestStop() {
  queue_.requestStop();
}

bool Workflows::waitUntilIdle(std::chrono::milliseconds timeout) {
  return queue_.waitUntilIdle(timeout);
}

bool Workflows::busy() {
  return queue_.busy();
}

void Workflows::shutdown() {
  queue_.stop();
}

}  // namespace idr
