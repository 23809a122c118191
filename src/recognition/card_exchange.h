#pragma once

#include "recognition/service_endpoint.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Sends the picture to the identity-card recognition (front side) with the access token, which
// may be empty: the service then says why it refuses. Gives the reply as text, URL-decoded;
// empty when the exchange failed.
Text exchangeCardPicture(const ServiceEndpoint& service, const Text& token, const Bytes& picture);

}  // namespace idr
