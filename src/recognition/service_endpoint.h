#pragma once

#include "text/text.h"

namespace idr {

// The address of the cloud OCR service that every front end starts from.
inline constexpr char kDefaultServiceUrl[] = "https://aip.baidubce.com";

// Where the OCR service answers. The addresses are the base URL followed by the service's paths.
struct ServiceEndpoint {
  Text baseUrl = kDefaultServiceUrl;
  Text caFile;  // PEM bundle to trust instead of the system store; empty for the system store
};

// The account's key pair, sent as typed (the service compares it byte for byte).
struct KeyPair {
  Text apiKey;
  Text secretKey;
};

}  // namespace idr
