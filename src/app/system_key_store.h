#pragma once

// The store the program keeps a remembered key pair in: the one this system offers.
#ifdef _WIN32
#include "app/credential_manager_key_store.h"
#else
#include "app/keychain_key_store.h"
#endif

namespace idr {

#ifdef _WIN32
using SystemKeyStore = CredentialManagerKeyStore;
#else
using SystemKeyStore = KeychainKeyStore;
#endif

}  // namespace idr
