#pragma once

#include <optional>

#include <QTimer>

#include "app/key_store.h"

namespace idr::test {

// A keyring in memory. Answers on the next turn of the event loop, as a real keyring would;
// `available = false` plays a system without one.
class FakeKeyStore final : public KeyStore {
 public:
  std::optional<StoredKeys> stored;
  bool available = true;
  int saves = 0;
  int erases = 0;

  void load(LoadDone done) override {
    QTimer::singleShot(0, [this, done] {
      if (!available) return done(KeyStoreResult::unavailable, {});
      if (!stored) return done(KeyStoreResult::nothingStored, {});
      done(KeyStoreResult::done, *stored);
    });
  }
  void save(const StoredKeys& keys, Done done) override {
    ++saves;
    QTimer::singleShot(0, [this, keys, done] {
      if (available) stored = keys;
      done(available ? KeyStoreResult::done : KeyStoreResult::unavailable);
    });
  }
  void erase(Done done) override {
    ++erases;
    QTimer::singleShot(0, [this, done] {
      if (available) stored.reset();
      done(available ? KeyStoreResult::done : KeyStoreResult::unavailable);
    });
  }
};

}  // namespace idr::test
