#pragma once

#include "app/key_store.h"

namespace idr {

// The key pair in the system keyring (Secret Service, KWallet, ...) through QtKeychain, as one
// entry. Without a keyring every call answers `unavailable`: the pair is never written to a
// plain file instead.
class KeychainKeyStore final : public KeyStore {
 public:
  void load(LoadDone done) override;
  void save(const StoredKeys& keys, Done done) override;
  void erase(Done done) override;
};

}  // namespace idr
