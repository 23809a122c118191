/*
 * Builds a reader factory whose readers all read with one offline engine, loaded by the first
 * reader asked for, and checks for installed model files. Every reader the factory hands out holds
 * a shared pointer to the same engine, so the engine lives as long as any reader or the factory
 * does.
 */
#include "app/offline_engine.h"

#include <memory>
#include <mutex>

#include <QDir>

#include "app/text_conversion.h"
#include "recognition/offline/offline_card_reader.h"

namespace idr {

namespace {

// Hands each run a reader of its own that reads with the one loaded engine.
class SharedReader final : public CardReader {
 public:
  explicit SharedReader(std::shared_ptr<CardReader> engine) : engine_(std::move(engine)) {}
  CardReading read(const Bytes& picture, const StopFlag& stop) override {
    return engine_->read(picture, stop);
  }

 private:
  std::shared_ptr<CardReader> engine_;
};

struct LoadedEngine {
  std::mutex lock;
  std::shared_ptr<CardReader> reader;
};

}  // namespace

CardReaderFactory sharedOfflineReader() {
  auto loaded = std::make_shared<LoadedEngine>();
  return [loaded](const RunOptions&,
                  const std::shared_ptr<TokenCache>&) -> std::unique_ptr<CardReader> {
    // The lock makes concurrent workers wait for a single load instead of each loading the models.
    const std::lock_guard<std::mutex> guard(loaded->lock);
    if (!loaded->reader) loaded->reader = makeOfflineCardReader().reader;
    return std::make_unique<SharedReader>(loaded->reader);
  };
}

bool offlineModelsInstalled() {
  for (const Text& folder : defaultModelFolders()) {
    const QDir models(toQString(folder));
    // A folder holding only subfolders does not count; the first folder with any file is enough.
    if (models.exists() && !models.isEmpty(QDir::Files)) return true;
  }
  return false;
}

}  // namespace idr
