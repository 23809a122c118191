#include "recognition/token_exchange.h"

#include "json/json_check.h"
#include "json/json_object.h"
#include "recognition/service_request.h"

namespace idr {

AccessToken fetchAccessToken(const ServiceEndpoint& service, const KeyPair& keys) {
  const Text reply(postToService(service, "/oauth/2.0/token?",
                                 "grant_type=client_credentials&client_id=" + keys.apiKey +
                                     "&client_secret=" + keys.secretKey));
  // A reply that is not one JSON object counts as no reply: it never reaches the script engine.
  const bool isJson = isJsonObjectText(reply);
  JsonObject document;
  document.parse(isJson ? reply : Text());

  AccessToken result;
  result.token = document.getText("access_token");
  result.failure = ReadFailure::none;
  if (result.token.empty()) {
    result.failure = isJson ? ReadFailure::refusedKeys : ReadFailure::network;
    result.message = document.getText("error_description");
    if (result.message.empty()) result.message = document.getText("error_msg");
    result.code = document.getText("error_code").toInteger();
  }
  return result;
}

}  // namespace idr
