#include "workflow/workflows.h"

#include <algorithm>
#include <memory>

#include "platform/files.h"

namespace idr {

RecognitionOutcome recognizeDroppedFile(Controls& controls, const Text& path,
                                        const ServiceEndpoint& service,
                                        const RecognitionOptions& options) {
  controls.setPreviewPicture(readWholeFile(path));
  setCurrentPicturePath(path);
  return recognizeDroppedPicture(controls, service, options);
}

Workflows::Workflows(Controls& controls, BatchOptions options)
    : controls_(controls), options_(std::move(options)) {
}

Workflows::~Workflows() {
  shutdown();
}

void Workflows::onOpenFolderChosen(const Text& folder) {
  if (folder.empty()) return;  // the dialog was cancelled
  listingStop_.reset();
  listPictureFolder(controls_, folder, &listingStop_);
}

std::future<BatchSummary> Workflows::onStartClicked() {
  std::vector<Text> rows;
  const int count = controls_.pictureCount();
  rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) rows.push_back(controls_.pictureAt(i));

  auto promise = std::make_shared<std::promise<BatchSummary>>();
  std::future<BatchSummary> summary = promise->get_future();
  queue_.post([this, rows = std::move(rows), promise](const StopFlag& stop) {
    promise->set_value(runBatchRenaming(controls_, rows, options_, stop));
  });
  return summary;
}

void Workflows::onPictureDropped(const std::vector<Text>& paths) {
  for (const Text& path : paths) {
    if (path.empty()) continue;
    queue_.post([this, path](const StopFlag& stop) {
      if (!stop.requested()) recognizeDroppedFile(controls_, path, options_.service);
    });
  }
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
  queue_.stop([this] { controls_.processPendingEvents(); });
}

}  // namespace idr
