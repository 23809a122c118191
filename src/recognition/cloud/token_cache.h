#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/stop_flag.h"
#include "recognition/cloud/service_endpoint.h"
#include "recognition/cloud/token_exchange.h"

namespace idr {

// Access tokens per service address and key pair, kept while they are valid: a run (and the
// window, while it is open) asks for a token once instead of once per card. Callers on several
// threads that need a token at the same time share one token exchange.
class TokenCache {
 public:
  // A valid token, fetched when there is none or it has expired (a little before the end of
  // the lifetime the service gave, so it does not expire on the way).
  AccessToken token(const ServiceEndpoint& service, const KeyPair& keys, const StopFlag& stop);

  // The service refused `token` (110, 111): the next token() fetches a new one, unless another
  // caller has already replaced it.
  void forget(const ServiceEndpoint& service, const KeyPair& keys, const Text& token);

  // Token exchanges made so far, failed ones included.
  int exchanges() const;

 private:
  using Clock = std::chrono::steady_clock;
  using Key = std::tuple<std::string, std::string, std::string>;
  struct Entry {
    Text token;
    Clock::time_point validUntil;
    bool fetching = false;
    long long generation = 0;  // counts finished exchanges
    AccessToken lastFailure;   // of the latest exchange when it gave no token
  };

  mutable std::mutex lock_;
  std::condition_variable fetched_;
  std::map<Key, Entry> entries_;
  int exchanges_ = 0;
};

}  // namespace idr
