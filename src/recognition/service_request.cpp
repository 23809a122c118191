#include "recognition/service_request.h"

#include <algorithm>

#include "text/encodings.h"
#include "web/web_request.h"

namespace idr {

namespace {

Text caption(const char* utf8) {
  return textFromUtf8(utf8);
}

// Where a redirect pointed, without its path and query: those would carry the access token
// into the log.
Text originOf(const Text& location) {
  const int schemeEnd = location.find("://");
  if (schemeEnd <= 0) return caption("（无效地址）");
  int end = location.find("/", schemeEnd + 3);
  const int query = location.find("?", schemeEnd + 3);
  if (query > 0 && (end < 0 || query < end)) end = query;
  const Text origin = end > 0 ? location.left(end - 1) : location;
  // The address is the service's text: only printable ASCII goes into a log line.
  for (int i = 1; i <= origin.length(); ++i) {
    const auto byte = origin.byteAt(i);
    if (byte <= 0x20 || byte >= 0x7F) return caption("（无效地址）");
  }
  return origin.left(200);
}

Text outcomeReason(WebOutcome outcome) {
  switch (outcome) {
    case WebOutcome::cannotConnect:
      return caption("无法连接识别服务");
    case WebOutcome::tlsFailure:
      return caption("与识别服务的安全连接失败");
    case WebOutcome::timedOut:
      return caption("识别服务无响应（超时）");
    case WebOutcome::deadline:
      return caption("识别服务回复超过时限");
    case WebOutcome::cancelled:
      return caption("已取消");
    case WebOutcome::tooLarge:
      return caption("识别服务的回复过大");
    case WebOutcome::cutOff:
      return caption("识别服务的回复不完整");
    case WebOutcome::redirectRefused:
    case WebOutcome::tooManyRedirects:
    case WebOutcome::failed:
    case WebOutcome::ok:
      break;
  }
  return caption("与识别服务通信失败");
}

// A picture of several megabytes on a slow line takes a while to send; the reply does not.
int deadlineFor(const ServiceEndpoint& service, const Bytes& body) {
  constexpr long long kSlowUploadBytesPerSecond = 64LL * 1024;
  const long long upload = static_cast<long long>(body.size()) * 1000 / kSlowUploadBytesPerSecond;
  return static_cast<int>(std::min<long long>(service.deadlineMs + upload, 10LL * 60 * 1000));
}

}  // namespace

ServiceReply postToService(const ServiceEndpoint& service, const Text& pathAndQuery, Bytes body,
                           const StopFlag& stop) {
  WebRequestArgs args;
  args.method = HttpMethod::post;
  args.bodyBytes = &body;
  args.caFile = service.caFile;
  args.noRedirect = true;
  args.connectTimeoutMs = service.connectTimeoutMs;
  args.stallTimeoutMs = service.stallTimeoutMs;
  args.deadlineMs = deadlineFor(service, body);
  args.maxReplyBytes = kLargestServiceReply;
  args.stop = &stop;
  WebReply exchange = webExchange(service.baseUrl + pathAndQuery, args);

  ServiceReply reply;
  reply.status = exchange.status;
  if (exchange.outcome == WebOutcome::cancelled || stop.requested()) {
    reply.failure = ReadFailure::cancelled;
    reply.reason = outcomeReason(WebOutcome::cancelled);
  } else if (!exchange.location.empty() || exchange.outcome == WebOutcome::redirectRefused ||
             (exchange.status >= 300 && exchange.status < 400)) {
    reply.failure = ReadFailure::redirected;
    reply.reason = caption("识别服务把请求转向了别处：") + originOf(exchange.location);
  } else if (exchange.outcome != WebOutcome::ok) {
    reply.failure = ReadFailure::network;
    reply.reason = outcomeReason(exchange.outcome);
    // A refused connection or a connection closed early is often a passing fault; a stalled
    // or endless reply is not retried, so one person cannot hold a run several deadlines long.
    reply.transient = exchange.outcome == WebOutcome::cannotConnect ||
                      exchange.outcome == WebOutcome::cutOff ||
                      exchange.outcome == WebOutcome::failed;
  } else if (exchange.status < 200 || exchange.status > 299) {
    reply.failure = ReadFailure::httpStatus;
    reply.reason = caption("识别服务回复HTTP状态 ") + Text::fromInteger(exchange.status);
    reply.transient = exchange.status == 429 || exchange.status >= 500;
  } else {
    reply.body = std::move(exchange.body);
  }
  return reply;
}

}  // namespace idr
