/*
 * Reads, writes and erases generic credentials in the Windows Credential Manager under a wide copy
 * of an ASCII name. Each call turns the system's result into a CredentialResult: a missing entry
 * is notFound when reading but done when erasing, and any other failure is unavailable. Secret
 * bytes pass through a std::string, and the buffer holding them on the system side of each call is
 * zeroed once it has been used.
 */
#include "platform/credential_store.h"

#include <memory>
#include <string>

#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

namespace idr {

namespace {

// Each byte becomes one wide character of the same value, which gives the right name only for the
// ASCII names the header asks for.
std::wstring wideName(std::string_view name) {
  return std::wstring(name.begin(), name.end());
}

// CredReadW allocates the CREDENTIALW it returns; this deleter hands it to CredFree on every path
// out of readCredential.
struct CredentialFree {
  void operator()(CREDENTIALW* credential) const { ::CredFree(credential); }
};
using HeldCredential = std::unique_ptr<CREDENTIALW, CredentialFree>;

// The system's limit for a generic credential's secret.
constexpr std::size_t kMaximumSecret = CRED_MAX_CREDENTIAL_BLOB_SIZE;

}  // namespace

StoredCredential readCredential(std::string_view name) {
  const std::wstring target = wideName(name);
  CREDENTIALW* found = nullptr;
  if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
    // The error code is read straight after the failed call, before anything else can overwrite
    // it.
    const bool missing = ::GetLastError() == ERROR_NOT_FOUND;
    return {missing ? CredentialResult::notFound : CredentialResult::unavailable, {}};
  }
  const HeldCredential held(found);
  // A blob above the system's limit is reported as unavailable and never copied.
  if (held->CredentialBlobSize > kMaximumSecret) return {CredentialResult::unavailable, {}};
  const auto* bytes = reinterpret_cast<const char*>(held->CredentialBlob);
  StoredCredential stored{CredentialResult::done, std::string(bytes, held->CredentialBlobSize)};
  // The system's copy of the secret goes as soon as ours is made.
  if (held->CredentialBlob) ::SecureZeroMemory(held->CredentialBlob, held->CredentialBlobSize);
  return stored;
}

CredentialResult writeCredential(std::string_view name, std::string_view secret) {
  // Checked before anything reaches the system, so an oversized secret is refused with nothing
  // written.
  if (secret.size() > kMaximumSecret) return CredentialResult::unavailable;
  std::wstring target = wideName(name);
  // CredentialBlob is a non-const BYTE pointer, so the secret is copied into a writable buffer,
  // and that copy is zeroed whatever CredWriteW answered.
  std::string blob(secret);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
  // This user on this computer: not carried to other computers with a roaming profile.
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  const bool written = ::CredWriteW(&credential, 0);
  ::SecureZeroMemory(blob.data(), blob.size());
  return written ? CredentialResult::done : CredentialResult::unavailable;
}

CredentialResult eraseCredential(std::string_view name) {
  const std::wstring target = wideName(name);
  if (::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) return CredentialResult::done;
  // A name with nothing stored under it counts as erased, so erasing twice gives done both times.
  return ::GetLastError() == ERROR_NOT_FOUND ? CredentialResult::done
                                             : CredentialResult::unavailable;
}

}  // namespace idr
