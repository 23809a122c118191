#include "workflow/workflows.h"

#include <algorithm>
#include <memory>

#include "recognition/cloud_card_reader.h"
#include "workflow/card_recognition.h"

namespace idr {

std::unique_ptr<CardReader> makeCloudCardReader(const ServiceEndpoint& service,
                                                const KeyPair& keys) {
  return std::make_unique<CloudCardReader>(service, keys);
}

Workflows::Workflows(Controls& controls, RunOptions base, CardReaderFactory makeReader)
    : controls_(controls),
      observer_(controls),
      base_(std::move(base)),
      makeReader_(std::move(makeReader)) {
}

Workflows::~Workflows() {
  shutdown();
}

void Workflows::onOpenFolderChosen(const Text& folder) {
  if (folder.empty()) return;  // the dialog was cancelled
  listingStop_.reset();
  listPictureFolder(controls_, folder, &listingStop_);
}

std::optional<KeyPair> keysForDrop(const KeyPair& typed) {
  const bool api = !typed.apiKey.empty();
  const bool secret = !typed.secretKey.empty();
  if (api && secret) return typed;
  if (!api && !secret) return defaults::builtInKeyPair();
  return std::nullopt;
}

std::future<BatchSummary> Workflows::onStartClicked(RunMode mode) {
  std::vector<Text> rows;
  const int count = controls_.pictureCount();
  rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) rows.push_back(controls_.pictureAt(i));

  auto promise = std::make_shared<std::promise<BatchSummary>>();
  std::future<BatchSummary> summary = promise->get_future();
  queue_.post([this, rows = std::move(rows), promise, mode](const StopFlag& stop) {
    // The settings are those of the controls when the run starts.
    RunOptions options = runOptionsFromControls(controls_, base_);
    options.mode = mode;
    const std::unique_ptr<CardReader> reader = makeReader_(options.service, options.keys);
    promise->set_value(runBatchRenaming(rows, options, *reader, observer_, stop));
  });
  return summary;
}

bool Workflows::onPictureDropped(const std::vector<Text>& paths) {
  const std::optional<KeyPair> keys =
      keysForDrop({controls_.editText(EditBox::apiKey), controls_.editText(EditBox::secretKey)});
  if (!keys) return false;
  for (const Text& path : paths) {
    if (path.empty()) continue;
    queue_.post([this, path, keys = *keys](const StopFlag& stop) {
      if (stop.requested()) return;
      const std::unique_ptr<CardReader> reader = makeReader_(base_.service, keys);
      recognizeDroppedFile(path, *reader, observer_, stop);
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
  queue_.stop([this] { controls_.processPendingEvents(); });
}

}  // namespace idr
