#pragma once

#include "platform/stop_flag.h"
#include "recognition/card_reader.h"
#include "recognition/cloud/service_endpoint.h"
#include "text/text.h"

namespace idr {

// What the token exchange gave: a token, or why there is none.
struct AccessToken {
  Text token;  // empty when the service gave none
  // none with a token; badKeys, refusedKeys, network, cancelled, redirected, httpStatus or
  // badReply (no JSON, or a token with characters no token has) otherwise
  ReadFailure failure = ReadFailure::none;
  ReadProblem problem;             // what failed, when failure != none
  Text message;                    // the reply's error_description or error_msg: never shown
  long long code = 0;              // the reply's error_code when given
  long long expiresInSeconds = 0;  // the reply's expires_in, at most 30 days; 0 when not given
  bool transient = false;          // a passing network fault: worth another try
};

// The service issues tokens for 30 days. A longer lifetime is not believed: the number comes
// from the network and must not overflow the clock it is added to.
inline constexpr long long kLongestTokenLifetimeSeconds = 30LL * 24 * 60 * 60;

// Whether a key can go into the form as typed: a control character would break the form (or
// the request) and never matches an account's key.
bool isSendableKey(const Text& key);

// Whether a token from the service may go into an address: letters, digits, ".", "-" and "_"
// only, at most 1000 of them.
bool isWellFormedToken(const Text& token);

// Exchanges the key pair for an access token. The keys go into the form as typed, not encoded;
// keys that are not sendable are refused before any request.
AccessToken fetchAccessToken(const ServiceEndpoint& service, const KeyPair& keys,
                             const StopFlag& stop);

}  // namespace idr
