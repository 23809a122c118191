#include "recognition/cloud/service_request.h"

#include <algorithm>

#include "web/web_request.h"

namespace idr {

namespace {

// Where a redirect pointed, without its path and query: those would carry the access token
// into the log. Empty when the address is not one.
Text originOf(const Text& location) {
  const int schemeEnd = location.find("://");
  if (schemeEnd <= 0) return {};
  int end = location.find("/", schemeEnd + 3);
  const int query = location.find("?", schemeEnd + 3);
  if (query > 0 && (end < 0 || query < end)) end = query;
  const Text origin = end > 0 ? location.left(end - 1) : location;
  // The address is the service's text: only printable ASCII goes into a log line.
  for (int i = 1; i <= origin.length(); ++i) {
    const auto byte = origin.byteAt(i);
    if (byte <= 0x20 || byte >= 0x7F) return {};
  }
  return origin.left(200);
}

ReadProblemKind problemOf(WebOutcome outcome) {
  switch (outcome) {
    case WebOutcome::cannotConnect:
      return ReadProblemKind::cannotConnect;
    case WebOutcome::tlsFailure:
      return ReadProblemKind::secureConnectionFailed;
    case WebOutcome::timedOut:
      return ReadProblemKind::noAnswer;
    case WebOutcome::deadline:
      return ReadProblemKind::pastDeadline;
    case WebOutcome::cancelled:
      return ReadProblemKind::cancelled;
    case WebOutcome::tooLarge:
      return ReadProblemKind::replyTooLarge;
    case WebOutcome::cutOff:
      return ReadProblemKind::replyCutOff;
    case WebOutcome::redirectRefused:
    case WebOutcome::tooManyRedirects:
    case WebOutcome::failed:
    case WebOutcome::ok:
      break;
  }
  return ReadProblemKind::exchangeFailed;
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
    reply.problem = ReadProblem::of(ReadProblemKind::cancelled);
  } else if (!exchange.location.empty() || exchange.outcome == WebOutcome::redirectRefused ||
             (exchange.status >= 300 && exchange.status < 400)) {
    reply.failure = ReadFailure::redirected;
    reply.problem =
        ReadProblem::withWords(ReadProblemKind::redirected, originOf(exchange.location));
  } else if (exchange.outcome != WebOutcome::ok) {
    reply.failure = ReadFailure::network;
    reply.problem = ReadProblem::of(problemOf(exchange.outcome));
    // A refused connection or a connection closed early is often a passing fault; a stalled
    // or endless reply is not retried, so one person cannot hold a run several deadlines long.
    reply.transient = exchange.outcome == WebOutcome::cannotConnect ||
                      exchange.outcome == WebOutcome::cutOff ||
                      exchange.outcome == WebOutcome::failed;
  } else if (exchange.status < 200 || exchange.status > 299) {
    reply.failure = ReadFailure::httpStatus;
    reply.problem = ReadProblem::withCode(ReadProblemKind::httpStatus, exchange.status);
    reply.transient = exchange.status == 429 || exchange.status >= 500;
  } else {
    reply.body = std::move(exchange.body);
  }
  return reply;
}

}  // namespace idr
