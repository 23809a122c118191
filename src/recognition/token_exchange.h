#pragma once

#include "recognition/card_reader.h"
#include "recognition/service_endpoint.h"
#include "text/text.h"

namespace idr {

// What the token exchange gave: a token, or why there is none.
struct AccessToken {
  Text token;           // empty when the service gave none
  ReadFailure failure;  // none with a token; network (no JSON reply) or refusedKeys otherwise
  Text message;         // the reply's error_description, else its error_msg
  long long code = 0;   // the reply's error_code when given
};

// Exchanges the key pair for an access token. The keys go into the form as typed, not encoded.
AccessToken fetchAccessToken(const ServiceEndpoint& service, const KeyPair& keys);

}  // namespace idr
