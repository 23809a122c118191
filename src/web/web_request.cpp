// webExchange over libcurl. The request that leaves is the one the header, address and cookie
// helpers compose (verb, path, header lines in their order, body); libcurl adds only Host and
// Content-Length. Redirects are followed here rather than by libcurl, because the request
// target of the first hop is given verbatim and libcurl would repeat it on every hop, and
// because each hop is checked against the redirect policy before anything is sent to it.
#include "web/web_request.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "platform/stop_flag.h"
#include "text/ascii.h"
#include "web/curl_handles.h"
#include "web/http_helpers.h"
#include "web/redirect_policy.h"
#include "web/request_composition.h"

namespace idr {

namespace {

constexpr int kMaxRedirects = 20;
constexpr std::size_t kHeaderBufferBytes = 5000;  // the reply header block, its zero included
// A transfer slower than this for the whole stall time counts as stalled: a server that drips
// a byte now and then never lets "no byte moved" come true.
constexpr long kStallBytesPerSecond = 128;

using Clock = std::chrono::steady_clock;

// Why the progress callback ended a transfer.
enum class Abort { none, stalled, deadline, cancelled };

// What one hop of the exchange receives.
struct Reply {
  std::size_t maxBytes = 0;
  std::chrono::milliseconds stallLimit{0};
  Clock::time_point deadline;
  const StopFlag* stop = nullptr;
  Abort abort = Abort::none;

  std::string body;
  bool tooLarge = false;
  std::vector<std::string> headerLines;  // status line and header lines of the latest response
  bool headersComplete = false;
  Clock::time_point lastMove;
  curl_off_t lastTotal = -1;

  void startHop() {
    body.clear();
    tooLarge = false;
    headerLines.clear();
    headersComplete = false;
    lastMove = Clock::now();
    lastTotal = -1;
    abort = Abort::none;
  }
};

std::size_t keepHeaderLine(Reply& reply, std::string_view data) {
  const std::size_t n = data.size();
  std::string line(data);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.starts_with("HTTP/")) {  // a new response (interim, or after a redirect)
    reply.headerLines.clear();
    reply.headersComplete = false;
  }
  if (line.empty()) {
    reply.headersComplete = !reply.headerLines.empty();
  } else {
    reply.headerLines.push_back(std::move(line));
  }
  return n;
}

// The callbacks run inside libcurl's C code, which no exception may cross: memory that runs out
// ends the transfer instead (returning less than was given aborts it).
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  Reply& reply = *static_cast<Reply*>(user);
  std::size_t n = size * count;
  if (reply.body.size() + n > reply.maxBytes) {
    reply.tooLarge = true;
    return 0;
  }
  try {
    reply.body.append(data, n);
  } catch (const std::bad_alloc&) {
    reply.tooLarge = true;
    return 0;
  }
  return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  try {
    return keepHeaderLine(*static_cast<Reply*>(user), std::string_view(data, size * count));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// libcurl calls this about once a second even when nothing moves (while resolving and
// connecting too): a raised stop flag, the deadline or a stall ends the call.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  Reply& reply = *static_cast<Reply*>(user);
  Clock::time_point now = Clock::now();
  if (reply.stop != nullptr && reply.stop->requested()) {
    reply.abort = Abort::cancelled;
    return 1;
  }
  if (now >= reply.deadline) {
    reply.abort = Abort::deadline;
    return 1;
  }
  if (downloaded + uploaded != reply.lastTotal) {
    reply.lastTotal = downloaded + uploaded;
    reply.lastMove = now;
    return 0;
  }
  if (now - reply.lastMove > reply.stallLimit) {
    reply.abort = Abort::stalled;
    return 1;
  }
  return 0;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// The header text as libcurl's list: one entry per line, in order. A line with an empty value
// is written "Name;" (libcurl's way to send "Name:"); lines that cannot be header lines (no
// name before a colon) are left out. libcurl's own Accept, Content-Type and Expect lines are
// suppressed unless the text has such a line, and so is its Proxy-Connection line.
void fillHeaderList(const Text& headerText, CurlList& list) {
  bool hasAccept = false, hasContentType = false, hasExpect = false;
  for (const Text& line : headerText.split("\r\n")) {
    std::string_view view = line.view();
    std::size_t colon = view.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    std::string_view name = view.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    hasAccept = hasAccept || sameNameIgnoringCase(name, "Accept");
    hasContentType = hasContentType || sameNameIgnoringCase(name, "Content-Type");
    hasExpect = hasExpect || sameNameIgnoringCase(name, "Expect");
    if (view.find_first_not_of(" \t", colon + 1) == std::string_view::npos) {
      list.add((std::string(view.substr(0, colon)) + ";").c_str());
    } else {
      list.add(line.c_str());
    }
  }
  if (!hasAccept) list.add("Accept:");
  if (!hasContentType) list.add("Content-Type:");
  if (!hasExpect) list.add("Expect:");
  list.add("Proxy-Connection:");  // libcurl's own line for forwarding proxies, not ours
}

// The path as libcurl's address parser accepts it. It goes out verbatim as the request target
// anyway; the address only tells the cookie store which path the request is for.
std::string urlSafePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F ||
        std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// One request of the exchange: the first, or one that follows a redirect.
struct Hop {
  std::string url;     // where to connect (and, after a redirect, the whole address)
  std::string target;  // request target sent verbatim; empty: from `url`
  HttpMethod method = HttpMethod::get;
  bool secure = false;
};

void setMethod(CURL* curl, HttpMethod method, const Bytes& body) {
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);  // also clears a HEAD of an earlier hop
  if (method == HttpMethod::get) return;
  if (method == HttpMethod::head) {  // HEAD carries no body: its reply has none to match it either
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    return;
  }
  if (method == HttpMethod::post || method == HttpMethod::put || !body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  }
  if (method != HttpMethod::post)
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verbOfMethod(method).c_str());
}

// The proxy for a hop, as libcurl names it; "" means none (and ignores the environment).
std::string proxyFor(const Text& proxy, bool secureHop) {
  if (proxy.empty()) return "";
  if (proxy.startsWith("SOCKS=")) return "socks4://" + proxy.mid(7).str();
  if (proxy.startsWith("http=")) return secureHop ? "" : "http://" + proxy.mid(6).str();
  return "http://" + proxy.str();
}

// After a redirect: 303 turns every method but HEAD into GET, 301 and 302 turn POST into GET.
HttpMethod methodAfterRedirect(HttpMethod method, long status) {
  if (status == 303 && method != HttpMethod::head) return HttpMethod::get;
  if ((status == 301 || status == 302) && method == HttpMethod::post) return HttpMethod::get;
  return method;
}

bool isFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The outcome of a transfer that libcurl ended with `result`.
WebOutcome outcomeOf(CURLcode result, const Reply& reply) {
  switch (result) {
    case CURLE_OK:
      return WebOutcome::ok;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return WebOutcome::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      // libcurl's own clocks: the deadline (the whole-transfer limit), the connect limit or
      // the low-speed limit.
      return Clock::now() + std::chrono::milliseconds(20) >= reply.deadline ? WebOutcome::deadline
                                                                            : WebOutcome::timedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      switch (reply.abort) {
        case Abort::cancelled:
          return WebOutcome::cancelled;
        case Abort::deadline:
          return WebOutcome::deadline;
        case Abort::stalled:
          return WebOutcome::timedOut;
        case Abort::none:
          return WebOutcome::failed;
      }
      return WebOutcome::failed;
    case CURLE_FILESIZE_EXCEEDED:
      return WebOutcome::tooLarge;
    case CURLE_WRITE_ERROR:
      return reply.tooLarge ? WebOutcome::tooLarge : WebOutcome::failed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return WebOutcome::tlsFailure;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return WebOutcome::cutOff;
    default:
      return WebOutcome::failed;
  }
}

Text headerBlockOf(const Reply& reply) {
  if (!reply.headersComplete) return Text(std::string(kHeaderBufferBytes, ' '));
  std::string block;
  for (const std::string& line : reply.headerLines) block += line + "\r\n";
  block += "\r\n";
  if (block.size() + 1 > kHeaderBufferBytes) return Text(std::string(kHeaderBufferBytes, ' '));
  return Text(block);
}

// The options that stay the same on every hop: protocol, verification, time limits, the
// callbacks that fill `reply`, the header lines and the cookie store.
void setTransferOptions(CURL* curl, const WebRequestArgs& args, const CurlList& headerList,
                        const Text& agent, const std::string& caFile, Reply& reply) {
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(args.connectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>((args.stallTimeoutMs + 999) / 1000)));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(args.maxReplyBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &reply);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  // Without `cookies` the shared store stands in for the system's cookie handling.
  curl_easy_setopt(curl, CURLOPT_SHARE, sharedState(args.cookies == nullptr));
  if (args.cookies == nullptr) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
}

// The first hop: the address's host and port to connect to, its path sent verbatim.
Hop firstHop(const Text& address, HttpMethod method, const Text& proxy) {
  const std::string host = hostOfAddress(address).str();
  const int port = portOfAddress(address);
  Hop hop;
  hop.secure = isSecureAddress(address);
  hop.method = method;
  hop.target = pathOfAddress(address).str();
  hop.url = (hop.secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
            urlSafePath(hop.target);
  if (!hop.secure && !proxyFor(proxy, false).empty() && !proxy.startsWith("SOCKS=")) {
    // A forwarding proxy needs the whole address in the request line.
    hop.target = "http://" + host + (port == 80 ? "" : ":" + std::to_string(port)) + hop.target;
  }
  return hop;
}

// Sends `hop` and each redirect the policy allows after it, until a reply that is not followed.
// Fills the outcome, status and refused location of `result`; returns libcurl's last result.
CURLcode runHops(CURL* curl, Hop hop, const WebRequestArgs& args, const Text& proxy,
                 const Bytes& body, Clock::time_point deadline, Reply& reply, WebReply& result) {
  CURLcode code = CURLE_OK;
  for (int redirects = 0;; ++redirects) {
    reply.startHop();
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (args.stop != nullptr && args.stop->requested()) {
      result.outcome = WebOutcome::cancelled;
      return code;
    }
    if (remaining <= 0) {
      result.outcome = WebOutcome::deadline;
      return code;
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining));
    curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(curl, CURLOPT_REQUEST_TARGET,
                     hop.target.empty() ? nullptr : hop.target.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyFor(proxy, hop.secure).c_str());
    setMethod(curl, hop.method, body);  // GET sends no body
    code = curl_easy_perform(curl);
    result.outcome = outcomeOf(code, reply);

    long status = 0;
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    result.status = static_cast<int>(status);
    if (code != CURLE_OK || !isFollowedRedirect(status) || location == nullptr) return code;
    result.location = Text(std::string(location));
    if (args.noRedirect) return code;
    if (!isRedirectAllowed(hop.url, location)) {
      result.outcome = WebOutcome::redirectRefused;
      return code;
    }
    if (redirects >= kMaxRedirects) {
      result.outcome = WebOutcome::tooManyRedirects;
      return code;
    }
    result.location = Text();
    hop.url = location;
    hop.target.clear();
    hop.secure = hop.url.starts_with("https:");
    hop.method = methodAfterRedirect(hop.method, status);
  }
}

// Hands the last hop's body, header block and cookies to the caller.
void deliverReply(CURLcode code, const WebRequestArgs& args, Reply& reply, WebReply& result) {
  // A body cut off after its headers keeps what arrived; a body over the limit, a reply
  // without headers and a redirect that was refused give nothing.
  if (result.outcome != WebOutcome::redirectRefused &&
      (code == CURLE_OK ||
       (reply.headersComplete && !reply.tooLarge && code != CURLE_FILESIZE_EXCEEDED))) {
    result.body = Bytes(std::move(reply.body));
  }
  const Text headerBlock = headerBlockOf(reply);
  Text receivedCookies = foldSetCookies(headerBlock);
  if (args.updateCookies && args.cookies != nullptr) {
    receivedCookies = mergeCookies(*args.cookies, receivedCookies);
  }
  if (args.returnedCookies != nullptr) *args.returnedCookies = receivedCookies;
  if (args.returnedHeaders != nullptr) *args.returnedHeaders = headerBlock;
}

}  // namespace

WebReply webExchange(const Text& address, const WebRequestArgs& args) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(args.deadlineMs);
  WebReply result;
  CurlEasy handle = newCurlEasy();
  if (!handle) return result;  // nothing could be opened: the arguments stay as they were

  const HttpMethod method = normalizedMethod(args.method);
  const Text headerText = composeHeaderText(address, args);
  const Text proxy = proxyString(address, args);
  Text agent = chooseAgent(headerText);
  if (std::size_t end = agent.view().find_first_of("\r\n"); end != std::string_view::npos)
    agent = agent.left(static_cast<int>(end));  // one line only

  Bytes localBody;
  Bytes& bodyBytes = args.bodyBytes != nullptr ? *args.bodyBytes : localBody;
  if (method != HttpMethod::get && bodyBytes.empty()) bodyBytes = args.body.toBytes();

  CurlList headerList;
  fillHeaderList(headerText, headerList);
  Reply reply;
  reply.maxBytes = args.maxReplyBytes;
  reply.stallLimit = std::chrono::milliseconds(args.stallTimeoutMs);
  reply.deadline = deadline;
  reply.stop = args.stop;
  const std::string caFile = args.caFile.empty() ? std::string() : nativePath(args.caFile);
  setTransferOptions(handle.get(), args, headerList, agent, caFile, reply);

  const CURLcode code = runHops(handle.get(), firstHop(address, method, proxy), args, proxy,
                                bodyBytes, deadline, reply, result);
  deliverReply(code, args, reply, result);
  return result;
}

}  // namespace idr
