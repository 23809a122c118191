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
  // moves for the stall time, and in any case once the whole exchange has taken the deadline:
  // a service that answers a byte at a time cannot hold a run.
  int connectTimeoutMs = 30000;
  int stallTimeoutMs = 60000;
  int deadlineMs = 120000;
};

// The account's key pair, sent as typed (the service compares it byte for byte).
struct KeyPair {
  Text apiKey;
  Text secretKey;
};

}  // namespace idr
