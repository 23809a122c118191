/*
 * Keeps the pair as one QtKeychain entry under a fixed service and key name. Each call builds a
 * job through makeJob, connects its finished signal to a lambda that maps the job's error to a
 * KeyStoreResult and calls the callback, then starts the job; the answer comes whenever the
 * keyring finishes.
 */
#include "app/keychain_key_store.h"

#include <qt6keychain/keychain.h>

#include "app/key_pair_encoding.h"

namespace idr {

namespace {

const QString kService = QStringLiteral("idcard-renamer");
const QString kEntry = QStringLiteral("ocr-service-keys");

// Each job deletes itself once it has reported; the plain-file fallback stays off.
template <class Job>
Job* makeJob() {
  auto* job = new Job(kService);
  // The job frees itself after reporting finished, so no pointer to it may be kept past that
  // signal.
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(kEntry);
  return job;
}

}  // namespace

void KeychainKeyStore::load(LoadDone done) {
  auto* job = makeJob<QKeychain::ReadPasswordJob>();
  QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
    auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
    // A missing entry is no failure: load answers nothingStored with an empty pair, while any
    // other error answers unavailable.
    if (read->error() == QKeychain::EntryNotFound) {
      done(KeyStoreResult::nothingStored, {});
    } else if (read->error() != QKeychain::NoError) {
      done(KeyStoreResult::unavailable, {});
    } else {
      const StoredKeys keys = decodeKeyPair(read->binaryData());
      // A stored entry that decodes to two empty keys also answers nothingStored.
      done(keys.bothEmpty() ? KeyStoreResult::nothingStored : KeyStoreResult::done, keys);
    }
  });
  job->start();
}

void KeychainKeyStore::save(const StoredKeys& keys, Done done) {
  auto* job = makeJob<QKeychain::WritePasswordJob>();
  job->setBinaryData(encodeKeyPair(keys));
  QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
    done(j->error() == QKeychain::NoError ? KeyStoreResult::done : KeyStoreResult::unavailable);
  });
  job->start();
}

void KeychainKeyStore::erase(Done done) {
  auto* job = makeJob<QKeychain::DeletePasswordJob>();
  QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
    // Nothing stored is as good as erased.
    const bool gone = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
    done(gone ? KeyStoreResult::done : KeyStoreResult::unavailable);
  });
  job->start();
}

}  // namespace idr
