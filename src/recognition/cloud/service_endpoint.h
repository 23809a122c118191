#pragma once

#include "text/text.h"

namespace idr {

// The address of the cloud OCR service that every front end starts from.
inline constexpr char kDefaultServiceUrl[] = "https://aip.baidubce.com";

// Where the OCR service answers. The addresses are the base URL followed by the service's paths.
struct ServiceEndpoint {
  Text baseUrl = kDefaultServiceUrl;
  Text caFile;  // PEM bundle to trust instead of the system store; empty for the system store
  // Every exchange with the service gives up when connecting takes this long, when nothing
  // moves for the stall time, and in any case once the whole exchange has taken the deadline
  // (plus the time the request's body needs at a slow upload speed): a service that answers a
  // byte at a time costs a person seconds, not minutes.
  int connectTimeoutMs = 15000;
  int stallTimeoutMs = 15000;
  int deadlineMs = 20000;
};

// The account's key pair, sent as typed (the service compares it byte for byte).
struct KeyPair {
  Text apiKey;
  Text secretKey;
};

}  // namespace idr
