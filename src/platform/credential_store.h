#pragma once

#include <string>
#include <string_view>

namespace idr {

// The user's own store of secrets on Windows, the Credential Manager: a secret is kept under a
// name, encrypted by the system for this user, and never in a file of ours.
enum class CredentialResult {
  done,
  notFound,     // nothing is stored under the name
  unavailable,  // the store refused; nothing was written anywhere
};

struct StoredCredential {
  CredentialResult result = CredentialResult::unavailable;
  std::string secret;  // the bytes as written; empty unless `done`
};

// `name` is ASCII. A secret larger than the store takes (2560 bytes) is refused.
StoredCredential readCredential(std::string_view name);
CredentialResult writeCredential(std::string_view name, std::string_view secret);
// Nothing stored is as good as erased: `done`.
CredentialResult eraseCredential(std::string_view name);

}  // namespace idr
