#pragma once

#include "platform/stop_flag.h"
#include "recognition/cloud/service_endpoint.h"
#include "recognition/cloud/service_request.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Sends the picture to the identity-card recognition (front side) with the access token, which
// goes into the address percent-encoded. The reply's body (UTF-8) becomes a text as it is.
struct CardExchange {
  ServiceReply reply;  // how the exchange went; its body is left empty
  Text text;           // the body when reply.failure == none
};
CardExchange exchangeCardPicture(const ServiceEndpoint& service, const Text& token,
                                 const Bytes& picture, const StopFlag& stop);

}  // namespace idr
