#pragma once

#include "app/key_store.h"

namespace idr {

// The key pair in the Windows Credential Manager, as one generic credential of this user. When
// the store refuses, every call answers `unavailable`: the pair is never written to a file
// instead.
class CredentialManagerKeyStore final : public KeyStore {
 public:
  void load(LoadDone done) override;
  void save(const StoredKeys& keys, Done done) override;
  void erase(Done done) override;
};

}  // namespace idr
