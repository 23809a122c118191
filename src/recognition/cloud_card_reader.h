#pragma once

#include "recognition/card_reader.h"
#include "recognition/service_endpoint.h"

namespace idr {

// Reads identity cards with the cloud OCR service: a token exchange with the key pair, then the
// card exchange with the picture as it is given. Each read makes both exchanges and keeps no
// state, so one reader serves several threads. A read under way is finished, not cut off: the
// callers look at their stop flag between reads.
class CloudCardReader : public CardReader {
 public:
  CloudCardReader(ServiceEndpoint service, KeyPair keys);

  CardReading read(const Bytes& picture, const StopFlag& stop) override;

 private:
  ServiceEndpoint service_;
  KeyPair keys_;
};

}  // namespace idr
