#pragma once

#include <memory>

#include "recognition/card_reader.h"
#include "recognition/cloud/request_pacer.h"
#include "recognition/cloud/service_endpoint.h"
#include "recognition/cloud/token_cache.h"

namespace idr {

// How often a read tries again before it gives up.
struct RetryPolicy {
  int rateLimitRetries = 5;  // after error 18: back-off from 1 s, doubling, at most 8 s
  int transientRetries = 3;  // after network faults and internal errors: from 0.5 s, doubling
  std::chrono::milliseconds rateLimitPause{1000};
  std::chrono::milliseconds transientPause{500};
  // Error 18 that lasts is an account limit set too high, not a passing fault: one read waits
  // for it this long in all, then gives up.
  std::chrono::milliseconds rateLimitTotalWait{12000};
};

// Reads identity cards with the cloud OCR service: the card exchange with the picture file made
// to suit the service (requestPicture: the original bytes, or a smaller JPEG made in memory),
// under a token from `tokens`; a picture the service cannot take is refused before any request. A
// token the service refuses (110, 111) is fetched again once; error 18 waits and tries again, as do
// passing faults, each a bounded number of times. Card requests are started through `pacer`, shared
// by all threads that read with this reader, so a correct limit never draws error 18. One reader
// serves several threads at once; `stop` ends a read within about a second. Memory that runs out
// fails the read, not the program.
class CloudCardReader : public CardReader {
 public:
  CloudCardReader(ServiceEndpoint service, KeyPair keys,
                  std::shared_ptr<TokenCache> tokens = std::make_shared<TokenCache>(),
                  int requestsPerSecond = 0, RetryPolicy retries = {});

  CardReading read(const Bytes& picture, const StopFlag& stop) override;

  const TokenCache& tokens() const { return *tokens_; }

 private:
  CardReading readWithRetries(const Bytes& picture, const StopFlag& stop);

  ServiceEndpoint service_;
  KeyPair keys_;
  std::shared_ptr<TokenCache> tokens_;
  RequestPacer pacer_;
  RetryPolicy retries_;
};

}  // namespace idr
