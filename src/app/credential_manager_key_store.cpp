/*
 * Keeps the key pair as one Credential Manager entry holding the encoded JSON pair. Each call does
 * its store work at once, maps the store's answer to a KeyStoreResult and queues the callback on
 * the application object's event loop, so the caller hears back only after the call has returned.
 */
#include "app/credential_manager_key_store.h"

#include <string_view>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "app/key_pair_encoding.h"
#include "platform/credential_store.h"

namespace idr {

namespace {

// The name the pair is listed under in the Credential Manager.
constexpr std::string_view kEntry = "idcard-renamer/ocr-service-keys";

// done and notFound map one to one; unavailable, and any value outside the switch, fall through to
// unavailable.
KeyStoreResult fromCredential(CredentialResult result) {
  switch (result) {
    case CredentialResult::done:
      return KeyStoreResult::done;
    case CredentialResult::notFound:
      return KeyStoreResult::nothingStored;
    case CredentialResult::unavailable:
      break;
  }
  return KeyStoreResult::unavailable;
}

// The store answers at once; the answer is handed on from the window's event loop, as the
// other key stores answer.
template <class Answer>
void answerLater(Answer answer) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(answer), Qt::QueuedConnection);
}

}  // namespace

void CredentialManagerKeyStore::load(LoadDone done) {
  StoredCredential stored = readCredential(kEntry);
  StoredKeys keys;
  if (stored.result == CredentialResult::done) {
    keys = decodeKeyPair(QByteArray::fromStdString(stored.secret));
    // Overwrites the raw secret with zeros once decoded; the decoded keys still hold it as
    // QStrings.
    stored.secret.assign(stored.secret.size(), '\0');
  }
  KeyStoreResult result = fromCredential(stored.result);
  // An entry that decodes to two empty keys, a damaged one included, counts as nothing stored.
  if (result == KeyStoreResult::done && keys.bothEmpty()) result = KeyStoreResult::nothingStored;
  answerLater([done = std::move(done), result, keys] { done(result, keys); });
}

void CredentialManagerKeyStore::save(const StoredKeys& keys, Done done) {
  QByteArray encoded = encodeKeyPair(keys);
  const CredentialResult written =
      writeCredential(kEntry, std::string_view(encoded.constData(), encoded.size()));
  // Wipes the encoded pair after the write, whatever its result.
  encoded.fill('\0');
  answerLater([done = std::move(done), written] { done(fromCredential(written)); });
}

void CredentialManagerKeyStore::erase(Done done) {
  const CredentialResult erased = eraseCredential(kEntry);
  answerLater([done = std::move(done), erased] { done(fromCredential(erased)); });
}

}  // namespace idr
