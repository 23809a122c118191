/*
 * Exchanges an account's key pair for an access token. The keys are checked locally, then sent as
 * a client-credentials form through postToService, and the reply's JSON is sorted into a token, a
 * refusal, a quota error or an unreadable reply. Transport failures pass through with their kind
 * and transient flag unchanged. A token is kept only when every character may go into an address.
 */
#include "recognition/cloud/token_exchange.h"

#include <algorithm>

#include "json/json_check.h"
#include "json/json_object.h"
#include "recognition/cloud/service_request.h"

namespace idr {

// Bytes of 0x80 and above pass, so a key typed with non-ASCII characters is still sent; only
// control bytes stop it.
bool isSendableKey(const Text& key) {
  for (int i = 1; i <= key.length(); ++i) {
    const auto byte = key.byteAt(i);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// Positions run from 1 to length. For example "24.a-b_C" passes, and "a+b" fails at "+".
bool isWellFormedToken(const Text& token) {
  if (token.empty() || token.length() > 1000) return false;
  for (int i = 1; i <= token.length(); ++i) {
    const auto byte = token.byteAt(i);
    const bool allowed = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                         (byte >= 'a' && byte <= 'z') || byte == '.' || byte == '-' || byte == '_';
    if (!allowed) return false;
  }
  return true;
}

namespace {

// The service's documented answers to a key pair it refuses, and otherwise its error code.
ReadProblem refusal(const Text& description, long long code) {
  if (description == "unknown client id") return ReadProblem::of(ReadProblemKind::unknownApiKey);
  if (description == "Client authentication failed")
    return ReadProblem::of(ReadProblemKind::wrongSecretKey);
  // When neither known description matches, a nonzero code is reported with its number; without
  // one the refusal is generic.
  if (code != 0) return ReadProblem::withCode(ReadProblemKind::serviceError, code);
  return ReadProblem::of(ReadProblemKind::keysRefused);
}

}  // namespace

AccessToken fetchAccessToken(const ServiceEndpoint& service, const KeyPair& keys,
                             const StopFlag& stop) {
  AccessToken result;
  // Both keys are checked before anything is sent, so a bad key costs no request and is reported
  // as badKeys.
  if (!isSendableKey(keys.apiKey) || !isSendableKey(keys.secretKey)) {
    result.failure = ReadFailure::badKeys;
    result.problem = ReadProblem::of(ReadProblemKind::keyNotSendable);
    return result;
  }
  ServiceReply reply = postToService(service, "/oauth/2.0/token?",
                                     ("grant_type=client_credentials&client_id=" + keys.apiKey +
                                      "&client_secret=" + keys.secretKey)
                                         .toBytes(),
                                     stop);
  // A transport, redirect, cancel or status failure leaves the token empty and keeps the reply's
  // transient flag for the caller's retry decision.
  if (reply.failure != ReadFailure::none) {
    result.failure = reply.failure;
    result.problem = reply.problem;
    result.transient = reply.transient;
    return result;
  }
  const Text text(reply.body);
  // A reply that is not one JSON object counts as no reply: it never reaches the script engine.
  const bool isJson = isJsonObjectText(text);
  JsonObject document;
  // Text that is not a JSON object is parsed as empty text, so no token is found and the branch
  // below reports badReply rather than refusedKeys.
  document.parse(isJson ? text : Text());

  result.token = document.getText("access_token");
  if (result.token.empty()) {
    result.failure = isJson ? ReadFailure::refusedKeys : ReadFailure::badReply;
    result.message = document.getText("error_description");
    if (result.message.empty()) result.message = document.getText("error_msg");
    // Codes 17 and 19 turn the failure into quota, while the problem keeps the code (for example,
    // serviceError with 17).
    result.code = document.getText("error_code").toInteger();
    result.problem = isJson ? refusal(result.message, result.code)
                            : ReadProblem::of(ReadProblemKind::tokenReplyUnreadable);
    // The service's quota and rate errors on this path are still the account's limits.
    if (result.code == 17 || result.code == 19) result.failure = ReadFailure::quota;
  } else if (!isWellFormedToken(result.token)) {
    // The rejected token is cleared, so a caller that looks only at the token sees none.
    result.token = Text();
    result.failure = ReadFailure::badReply;
    result.problem = ReadProblem::of(ReadProblemKind::tokenMalformed);
  } else {
    // A negative lifetime becomes 0, which TokenCache treats as no lifetime; a claimed 40 days
    // becomes 2592000 seconds.
    result.expiresInSeconds =
        std::clamp(document.getText("expires_in").toInteger(), 0LL, kLongestTokenLifetimeSeconds);
  }
  return result;
}

}  // namespace idr
