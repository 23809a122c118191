#pragma once

#include <functional>

#include <QString>

namespace idr {

// The user's key pair for the cloud service as the window and the keyring hold it.
struct StoredKeys {
  QString apiKey;
  QString secretKey;

  bool bothEmpty() const { return apiKey.isEmpty() && secretKey.isEmpty(); }
  bool bothFilled() const { return !apiKey.isEmpty() && !secretKey.isEmpty(); }
  friend bool operator==(const StoredKeys&, const StoredKeys&) = default;
};

enum class KeyStoreResult {
  done,
  nothingStored,  // load: no pair was remembered
  unavailable,    // no keyring on this system, or it refused; nothing was written anywhere
};

// Where a remembered key pair lives: the system keyring in the program, a fake in the tests.
// Every call answers later, on the window's thread, through its callback (a keyring may ask
// the user to unlock it first).
class KeyStore {
 public:
  using LoadDone = std::function<void(KeyStoreResult, const StoredKeys&)>;
  using Done = std::function<void(KeyStoreResult)>;

  virtual ~KeyStore() = default;
  virtual void load(LoadDone done) = 0;
  virtual void save(const StoredKeys& keys, Done done) = 0;
  virtual void erase(Done done) = 0;
};

}  // namespace idr
