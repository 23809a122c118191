/*
 * Trades an API key pair for an access token in one form POST. The keys are checked before
 * anything is sent. A failed exchange passes its failure, reason and transient flag through, and
 * only a reply that is one JSON object is parsed. A token is kept only when its characters pass
 * the token check.
 */
#include "recognition/token_exchange.h"

#include <algorithm>

#include "json/json_check.h"
#include "json/json_object.h"
#include "recognition/service_request.h"
#include "text/encodings.h"

namespace idr {

// Refuses any key holding a control byte (below 0x20, or 0x7F); bytes from 0x80 up pass, so a
// non-ASCII key is still sent.
bool isSendableKey(const Text& key) {
  for (int i = 1; i <= key.length(); ++i) {
    const auto byte = key.byteAt(i);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool isWellFormedToken(const Text& token) {
  // A token must hold 1 to 1000 bytes, all ASCII letters, digits, '.', '-' or '_': "24.ab-c_1"
  // passes, "ab c" fails at the space.
  if (token.empty() || token.length() > 1000) return false;
  for (int i = 1; i <= token.length(); ++i) {
    const auto byte = token.byteAt(i);
    const bool allowed = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                         (byte >= 'a' && byte <= 'z') || byte == '.' || byte == '-' || byte == '_';
    if (!allowed) return false;
  }
  return true;
}

AccessToken fetchAccessToken(const ServiceEndpoint& service, const KeyPair& keys,
                             const StopFlag& stop) {
  AccessToken result;
  if (!isSendableKey(keys.apiKey) || !isSendableKey(keys.secretKey)) {
    result.failure = ReadFailure::badKeys;
    result.message = textFromUtf8("密钥含有控制字符");
    return result;
  }
  ServiceReply reply = postToService(service, "/oauth/2.0/token?",
                                     ("grant_type=client_credentials&client_id=" + keys.apiKey +
                                      "&client_secret=" + keys.secretKey)
                                         .toBytes(),
                                     stop);
  if (reply.failure != ReadFailure::none) {
    result.failure = reply.failure;
    result.message = reply.reason;
    result.transient = reply.transient;
    return result;
  }
  const Text text(reply.body);
  // A reply that is not one JSON object counts as no reply: it never reaches the script engine.
  const bool isJson = isJsonObjectText(text);
  JsonObject document;
  document.parse(isJson ? text : Text());

  result.token = document.getText("access_token");
  if (result.token.empty()) {
    // With no token, a JSON reply means the service refused the keys; anything else is a bad
    // reply, and its fixed message replaces any fields read from it.
    result.failure = isJson ? ReadFailure::refusedKeys : ReadFailure::badReply;
    result.message = document.getText("error_description");
    if (result.message.empty()) result.message = document.getText("error_msg");
    result.code = document.getText("error_code").toInteger();
    if (!isJson) result.message = textFromUtf8("取令牌的回复不是JSON");
    // The service's quota and rate errors on this path are still the account's limits.
    if (result.code == 17 || result.code == 19) result.failure = ReadFailure::quota;
  } else if (!isWellFormedToken(result.token)) {
    result.token = Text();
    result.failure = ReadFailure::badReply;
    result.message = textFromUtf8("访问令牌含有不允许的字符");
  } else {
    // The lifetime is held between 0 and kLongestTokenLifetimeSeconds, so a negative expires_in
    // becomes 0.
    result.expiresInSeconds =
        std::clamp(document.getText("expires_in").toInteger(), 0LL, kLongestTokenLifetimeSeconds);
  }
  return result;
}

}  // namespace idr
