#include "recognition/service_request.h"

#include "web/web_request.h"

namespace idr {

Bytes postToService(const ServiceEndpoint& service, const Text& pathAndQuery, const Text& body) {
  WebRequestArgs args;
  args.method = HttpMethod::post;
  args.body = body;
  args.caFile = service.caFile;
  return WebRequest(service.baseUrl + pathAndQuery, args);
}

}  // namespace idr
