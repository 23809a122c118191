#pragma once

#include <cstddef>

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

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
  // longer than this, when no byte moves for this long, or when the reply body grows past this.
  int connectTimeoutMs = 30000;
  int stallTimeoutMs = 60000;
  std::size_t maxReplyBytes = std::size_t{64} << 20;
};

// One complete HTTP(S) exchange; the reply body, or empty Bytes when the exchange failed.
Bytes WebRequest(const Text& address, const WebRequestArgs& args = {});

}  // namespace idr
