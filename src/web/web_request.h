#pragma once

#include <cstddef>

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

class StopFlag;

// The request verbs, numbered as the method argument of the fourteen-argument call numbers them
// (a number outside 0..7 there stands for GET).
enum class HttpMethod : int { get, post, head, put, options, del, trace, connect };

// The optional arguments of one exchange, in the order of the call. Pointers stand for the
// in/out and out arguments; a null pointer is an argument left out. `cookies` left out (null)
// is not the same as `cookies` given empty.
struct WebRequestArgs {
  HttpMethod method = HttpMethod::get;
  Text body;                        // request body as text
  Text* cookies = nullptr;          // in/out
  Text* returnedCookies = nullptr;  // out
  Text headers;                     // extra header lines separated by "\r\n"
  Text* returnedHeaders = nullptr;  // out: raw reply header block
  bool noRedirect = false;
  Bytes* bodyBytes = nullptr;  // in/out: sent instead of `body` when not empty
  Text proxy;                  // host:port, empty for none
  bool updateCookies = true;
  bool completeHeaders = true;
  bool normalizeHeaders = true;
  bool socksProxy = false;

  // Transport settings beyond the fourteen arguments (not part of the request's text).
  Text caFile;  // PEM bundle to trust instead of the system store
  // A call never hangs and never swallows unbounded memory: it gives up when connecting takes
  // longer than this, when the transfer moves (almost) nothing for this long, when the whole
  // exchange, redirects included, takes longer than the deadline, or when the reply body grows
  // past this.
  int connectTimeoutMs = 30000;
  int stallTimeoutMs = 60000;
  int deadlineMs = 120000;
  std::size_t maxReplyBytes = std::size_t{64} << 20;
  // Raised from another thread, it ends the exchange within about a second.
  const StopFlag* stop = nullptr;
};

// How an exchange ended.
enum class WebOutcome {
  ok,                // a whole reply arrived, whatever its status
  cannotConnect,     // name not resolved, connection refused or unreachable
  tlsFailure,        // the secure handshake failed or the certificate is not trusted
  timedOut,          // connecting took too long, or the transfer stalled
  deadline,          // the whole exchange took longer than its deadline
  cancelled,         // the stop flag was raised
  tooLarge,          // the reply body grew past its limit
  cutOff,            // the connection closed before the whole reply had arrived
  redirectRefused,   // a redirect to another host or from https to http was not followed
  tooManyRedirects,  // more than 20 redirects in a row
  failed,            // anything else (protocol errors, no resources)
};

// What an exchange gives back beyond the fourteen arguments' results.
struct WebReply {
  Bytes body;  // empty when the exchange failed before any headers
  WebOutcome outcome = WebOutcome::failed;
  int status = 0;  // HTTP status of the last response; 0 when none arrived
  // A redirect that was not followed (noRedirect, or refused): the absolute address it named.
  Text location;
};

// One complete HTTP(S) exchange, telling how it ended. Redirects are followed (unless
// `noRedirect`) only within the same host. A redirect to another host or port, from https to
// http, or to another scheme is not followed: the body is empty, the outcome redirectRefused,
// and `location` names where it pointed. A reply that ends early after its headers (cut off,
// stalled, past its deadline, cancelled) keeps the body that arrived, so only the outcome tells a
// whole reply from part of one; a body over the limit and a failure before any headers give an
// empty body.
WebReply webExchange(const Text& address, const WebRequestArgs& args = {});

}  // namespace idr
