// How an exchange ended: outcome, status and refused redirects, deadlines, stalls and stops.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_ocr_server.h"
#include "loopback.h"
#include "platform/stop_flag.h"
#include "raw_http_recorder.h"
#include "sockets.h"
#include "web/redirect_policy.h"
#include "web/web_request.h"

namespace idr::test {
namespace {

// The form is shared by every token request here, and it is compared with the body the recorder
// saw after a redirect.
const std::string kTokenForm = "grant_type=client_credentials&client_id=k&client_secret=s";

WebRequestArgs tokenPost() {
  WebRequestArgs args;
  args.method = HttpMethod::post;
  args.body = Text(kTokenForm);
  return args;
}

// Turns outcomes into names so that EXPECT_STREQ failures print a readable outcome; "?" covers
// values outside the listed cases.
const char* nameOf(WebOutcome outcome) {
  switch (outcome) {
    case WebOutcome::ok:
      return "ok";
    case WebOutcome::cannotConnect:
      return "cannotConnect";
    case WebOutcome::tlsFailure:
      return "tlsFailure";
    case WebOutcome::timedOut:
      return "timedOut";
    case WebOutcome::deadline:
      return "deadline";
    case WebOutcome::cancelled:
      return "cancelled";
    case WebOutcome::tooLarge:
      return "tooLarge";
    case WebOutcome::cutOff:
      return "cutOff";
    case WebOutcome::redirectRefused:
      return "redirectRefused";
    case WebOutcome::tooManyRedirects:
      return "tooManyRedirects";
    case WebOutcome::failed:
      return "failed";
  }
  return "?";
}

TEST(WebExchange, OutcomeAndStatusOfTheServiceFailures) {
  FakeOcrServer server({.https = true});
  // The normal token reply is fetched once and used as the expected body, or as the source of the
  // half body in the cut-off case.
  const std::string whole = webExchange(Text(server.tokenAddress()), tokenPost()).body.str();
  ASSERT_NE(whole.find("access_token"), std::string::npos);
  struct Case {
    std::string mode;
    WebOutcome outcome;
    int status;
    std::string body;
  };
  // Outcome and status are reported separately: a 500 reply is still an ok exchange, a drop before
  // any header leaves status 0, a cut mid-body keeps status 200 and the half that arrived, and an
  // oversized reply keeps its status but loses its body.
  for (const Case& c : {
           Case{"normal", WebOutcome::ok, 200, whole},
           Case{"status-with-result", WebOutcome::ok, 500, whole},  // a result, but no success
           Case{"server-error", WebOutcome::ok, 500, ""},
           Case{"drop", WebOutcome::cutOff, 0, ""},
           Case{"drop-mid", WebOutcome::cutOff, 200, whole.substr(0, whole.size() / 2)},
           Case{"oversized", WebOutcome::tooLarge, 200, ""},
       }) {
    server.setTokenMode(c.mode);
    const WebReply reply = webExchange(Text(server.tokenAddress()), tokenPost());
    EXPECT_STREQ(nameOf(reply.outcome), nameOf(c.outcome)) << c.mode;
    EXPECT_EQ(reply.status, c.status) << c.mode;
    // The server-error body is not compared; only its outcome and status are checked.
    if (c.mode != "server-error") {
      EXPECT_EQ(reply.body.str(), c.body) << c.mode;
    }
  }

  server.setTokenMode("normal");
  // No caFile is given, so the service's certificate is not trusted and nothing of the reply is
  // kept.
  const WebReply untrusted = webExchange(Text(server.tokenAddress(true)), tokenPost());
  EXPECT_STREQ(nameOf(untrusted.outcome), "tlsFailure");
  EXPECT_TRUE(untrusted.body.empty());

  const test::LoopbackListener closed = test::listenOnLoopback(1);
  // Closing the listener leaves a loopback port with nobody listening, so the connection is
  // refused at once.
  closeSocket(closed.fd);
  const WebReply refused =
      webExchange(Text("http://127.0.0.1:" + std::to_string(closed.port) + "/"), tokenPost());
  EXPECT_STREQ(nameOf(refused.outcome), "cannotConnect");
  EXPECT_EQ(refused.status, 0);
}

// A server that sends a byte a second keeps the transfer moving: only the deadline, or the
// low-speed form of the stall limit, ends it.
TEST(WebExchange, DrippingServerEndsAtTheDeadlineOrAsAStall) {
  FakeOcrServer server;
  server.setTokenMode("drip");

  WebRequestArgs bounded = tokenPost();
  bounded.deadlineMs = 2500;
  // The headers arrived before the 2500 ms deadline, so the status is 200 even though the exchange
  // ends as deadline.
  const WebReply late = webExchange(Text(server.tokenAddress()), bounded);
  EXPECT_STREQ(nameOf(late.outcome), "deadline");
  EXPECT_EQ(late.status, 200);
  EXPECT_LT(late.body.size(), 10u);  // what dripped in before the end

  WebRequestArgs stalling = tokenPost();
  stalling.stallTimeoutMs = 2000;
  stalling.deadlineMs = 30000;  // far beyond the stall limit
  // A byte a second never leaves the link silent for 2000 ms, yet the exchange ends as timedOut
  // long before the 30000 ms deadline.
  const WebReply stalled = webExchange(Text(server.tokenAddress()), stalling);
  EXPECT_STREQ(nameOf(stalled.outcome), "timedOut");
}

TEST(WebExchange, RaisedStopFlagEndsTheExchange) {
  FakeOcrServer server;
  StopFlag stop;
  WebRequestArgs args = tokenPost();
  args.stop = &stop;

  stop.request();  // raised before: nothing is sent
  EXPECT_STREQ(nameOf(webExchange(Text(server.tokenAddress()), args).outcome), "cancelled");
  // A flag raised before the call means no request ever reaches the server.
  EXPECT_TRUE(server.requests().empty());

  // Raised while the reply drips in; the deadline and the stall limit are far away.
  stop.reset();
  server.setTokenMode("drip");
  args.deadlineMs = 60000;
  args.stallTimeoutMs = 60000;
  // The flag is raised from another thread 1500 ms into the exchange. The join comes before the
  // checks, so the thread is finished while `stop` is still alive.
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop.request();
  });
  const WebReply cancelled = webExchange(Text(server.tokenAddress()), args);
  raiser.join();
  EXPECT_STREQ(nameOf(cancelled.outcome), "cancelled");
  // The status line had arrived before the stop, so it is still reported.
  EXPECT_EQ(cancelled.status, 200);
}

// The fake service points its redirect at `base`; the exchange must not go there.
struct RefusedRedirect {
  // Host and port that the redirect points to; an empty base selects the service's own plain
  // listener.
  std::string base;
  // Whether the first request goes to the service's https address.
  bool https;
  int status;
};

TEST(WebExchange, RedirectsLeaveNeitherHostNorTls) {
  FakeOcrServer server({.https = true});
  RawHttpRecorder elsewhere;  // another port of the same machine
  const std::string sameServerOtherName = "http://localhost:" + std::to_string(server.port());
  for (const RefusedRedirect& c : {
           RefusedRedirect{elsewhere.url(), false, 302},
           RefusedRedirect{elsewhere.url(), false, 307},  // would re-send the body
           RefusedRedirect{sameServerOtherName, false, 307},
           RefusedRedirect{"", true, 307},  // https to the service's own plain listener
       }) {
    // reset clears the previous case's mode, redirect and recorded requests, so that the request
    // count below covers one case only.
    server.reset();
    if (c.base.empty()) {
      // This control command makes the https token endpoint redirect to the service's plain http
      // listener with the given status.
      server.control("token=redirect-to-http&redirect_status=" + std::to_string(c.status));
    } else {
      server.setTokenMode("redirect");
      server.setRedirect(c.base, c.status);
    }
    WebRequestArgs args = tokenPost();
    // The CA file makes the TLS handshake succeed, so a refusal can come only from the redirect
    // check.
    args.caFile = Text(server.caFile());
    const WebReply reply = webExchange(Text(server.tokenAddress(c.https)), args);
    // The expected target is the given base, or the service's plain http URL when the base is
    // empty.
    const std::string where = c.base.empty() ? server.httpUrl() : c.base;
    SCOPED_TRACE(where + " " + std::to_string(c.status));
    EXPECT_STREQ(nameOf(reply.outcome), "redirectRefused");
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.location.str(), where + "/oauth/2.0/token");  // libcurl drops the empty query
    EXPECT_TRUE(reply.body.empty());
    // Only the original request reaches the service; the refused target is never contacted.
    EXPECT_EQ(server.requests().size(), 1u);  // the first request only
  }
  EXPECT_TRUE(elsewhere.requests().empty());

  // Not following at all: the redirect itself is the reply.
  server.reset();
  server.setTokenMode("redirect");
  server.setRedirect(elsewhere.url(), 307);
  WebRequestArgs unfollowed = tokenPost();
  // With noRedirect, the 307 reply is returned as an ok exchange, and its Location is still
  // reported.
  unfollowed.noRedirect = true;
  const WebReply kept = webExchange(Text(server.tokenAddress()), unfollowed);
  EXPECT_STREQ(nameOf(kept.outcome), "ok");
  EXPECT_EQ(kept.status, 307);
  EXPECT_EQ(kept.location.str(), elsewhere.url() + "/oauth/2.0/token");
}

TEST(WebExchange, RedirectWithinTheSameServerIsFollowed) {
  RawHttpRecorder server([](const std::string& request) {
    // Every request other than POST /next gets a 307 to the relative path /next, which stays on
    // the same host and port.
    if (request.starts_with("POST /next ")) return RawHttpRecorder::reply("200 OK", "", "final");
    return RawHttpRecorder::reply("307 Temporary Redirect", "Location: /next\r\n", "");
  });
  const WebReply reply = webExchange(Text(server.url() + "/first"), tokenPost());
  EXPECT_STREQ(nameOf(reply.outcome), "ok");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.str(), "final");
  // After a redirect is followed, no Location is reported.
  EXPECT_TRUE(reply.location.empty());
  ASSERT_EQ(server.requests().size(), 2u);
  // A 307 re-sends the POST body unchanged to the new path.
  EXPECT_EQ(test::bodyOf(server.requests()[1]), kTokenForm);
}

TEST(RedirectPolicy, OnlyTheSameHostAndNeverDownToPlainHttp) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  // Same host and port are allowed, with host case ignored and the default port written out. Plain
  // to https on the same host is allowed only at default ports. Going down to http, lookalike
  // hosts, a host hidden in the path or in user info, another port or name, other schemes and
  // non-addresses are refused.
  for (const Case& c : {
           Case{"https://aip.baidubce.com/oauth/2.0/token?", "https://aip.baidubce.com/x", true},
           Case{"https://aip.baidubce.com/a", "https://AIP.BAIDUBCE.COM:443/b?c=1", true},
           Case{"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
           Case{"http://example.com/a", "https://example.com/a", true},  // upgrade
           Case{"http://example.com:8080/a", "https://example.com:8443/a", false},
           Case{"https://aip.baidubce.com/a", "http://aip.baidubce.com/a", false},
           Case{"https://aip.baidubce.com/a", "https://aip.baidubce.com.evil.cn/a", false},
           Case{"https://aip.baidubce.com/a", "https://evil.cn/aip.baidubce.com", false},
           Case{"https://aip.baidubce.com/a", "https://aip.baidubce.com@evil.cn/a", false},
           Case{"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
           Case{"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},
           Case{"https://aip.baidubce.com/a", "ftp://aip.baidubce.com/a", false},
           Case{"https://aip.baidubce.com/a", "file:///etc/passwd", false},
           Case{"https://aip.baidubce.com/a", "not an address", false},
       }) {
    EXPECT_EQ(isRedirectAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace idr::test
