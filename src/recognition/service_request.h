#pragma once

#include "recognition/service_endpoint.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// One form POST to the service: the reply body, or empty Bytes when the exchange failed.
Bytes postToService(const ServiceEndpoint& service, const Text& pathAndQuery, const Text& body);

}  // namespace idr
