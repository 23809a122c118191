#include "recognition/cloud/token_cache.h"

#include <algorithm>

namespace idr {

namespace {

// The token is renewed this much before its end (a tenth of its lifetime, at most 5 minutes).
std::chrono::seconds renewalMargin(long long lifetimeSeconds) {
  return std::chrono::seconds(std::min<long long>(lifetimeSeconds / 10, 300));
}

}  // namespace

AccessToken TokenCache::token(const ServiceEndpoint& service, const KeyPair& keys,
                              const StopFlag& stop) {
  const Key key{service.baseUrl.str(), keys.apiKey.str(), keys.secretKey.str()};
  std::unique_lock guard(lock_);
  Entry& entry = entries_[key];
  while (entry.fetching) {
    // Another caller is fetching: its outcome serves this caller too, unless that caller was
    // stopped on its own.
    const long long awaited = entry.generation + 1;
    while (entry.generation < awaited && !stop.requested())
      fetched_.wait_for(guard, std::chrono::milliseconds(100));
    if (stop.requested()) {
      AccessToken cancelled;
      cancelled.failure = ReadFailure::cancelled;
      return cancelled;
    }
    if (!entry.token.empty()) {
      AccessToken shared;
      shared.token = entry.token;
      return shared;
    }
    if (entry.lastFailure.failure != ReadFailure::cancelled) return entry.lastFailure;
  }
  if (!entry.token.empty() && Clock::now() < entry.validUntil) {
    AccessToken kept;
    kept.token = entry.token;
    return kept;
  }
  // A key pair the service refused stays refused: asking again would only cost a request (a
  // read that starts after the refusal, before the run has stopped, gets the same answer).
  if (entry.lastFailure.failure == ReadFailure::badKeys ||
      entry.lastFailure.failure == ReadFailure::refusedKeys)
    return entry.lastFailure;

  entry.fetching = true;
  entry.token = Text();
  ++exchanges_;
  guard.unlock();
  AccessToken fetched = fetchAccessToken(service, keys, stop);
  guard.lock();
  entry.fetching = false;
  ++entry.generation;
  if (fetched.failure == ReadFailure::none) {
    entry.token = fetched.token;
    // A token without a lifetime stays until the service refuses it.
    entry.validUntil = fetched.expiresInSeconds > 0
                           ? Clock::now() + std::chrono::seconds(fetched.expiresInSeconds) -
                                 renewalMargin(fetched.expiresInSeconds)
                           : Clock::time_point::max();
    entry.lastFailure = AccessToken{};
  } else {
    entry.lastFailure = fetched;
  }
  fetched_.notify_all();
  return fetched;
}

void TokenCache::forget(const ServiceEndpoint& service, const KeyPair& keys, const Text& token) {
  const Key key{service.baseUrl.str(), keys.apiKey.str(), keys.secretKey.str()};
  std::lock_guard guard(lock_);
  auto entry = entries_.find(key);
  if (entry != entries_.end() && entry->second.token == token) entry->second.token = Text();
}

int TokenCache::exchanges() const {
  std::lock_guard guard(lock_);
  return exchanges_;
}

}  // namespace idr
