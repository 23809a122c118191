// fake-ocr-server: a stand-in for the OCR service on 127.0.0.1. See README.md.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "fake_service.h"

namespace {

// Command-line results. Settings become the service's starting state and the state a control reset
// returns to.
struct Options {
  std::string host = "127.0.0.1";
  int port = 0;     // 0: any free port
  int tlsPort = 0;  // used only with a certificate
  std::string certFile;
  std::string keyFile;
  bool exitOnStdinEof = false;
  fake_ocr::Settings settings;
};

void usage() {
  std::cout <<
      R"(usage: fake-ocr-server [options]
  --host ADDRESS            listen address (127.0.0.1)
  --port N                  HTTP port, 0 for any free one (0)
  --cert FILE --key FILE    also serve HTTPS with this PEM certificate and key
  --tls-port N              HTTPS port, 0 for any free one (0)
  --token-mode MODE         normal, bad-key, bad-secret, or a transport mode
  --idcard-mode MODE        normal, token-invalid, token-expired, qps-limit, no-card,
                            empty-result, or a transport mode
                            transport modes: slow, drop, drop-mid, oversized,
                            malformed-json, truncated-json, server-error, drip,
                            status-with-result, redirect, redirect-to-http
  --delay-ms N              delay of the slow mode (3000)
  --latency-ms N            added before every reply of the service (0)
  --qps-limit N             identity-card requests per second before error 18 (0: none)
  --qps-window-ms N         the rate limit counts arrivals within this window, 1..1000 (800)
  --token-lifetime-s N      issue expiring tokens that live N seconds (0: one fixed token)
  --daily-quota N           identity-card calls answered before error 17 (0: none)
  --redirect-status N       status of the redirect modes: 301, 302, 303, 307, 308 (302)
  --redirect-to BASE        Location base of the redirect mode, e.g. http://127.0.0.1:9000
  --reply-status N          status of the status-with-result mode (500)
  --drip-interval-ms N      one reply byte per interval in the drip mode (1000)
  --oversize-bytes N        reply size of the oversized mode (65 MiB)
  --default-identity NUMBER:NAME   identity of pictures without a marker
  --access-token TEXT       the token the service issues and accepts
  --api-key TEXT            the only client_id accepted (default: any non-empty)
  --secret-key TEXT         the only client_secret accepted (default: any non-empty)
  --no-record               keep no requests (for benchmarks)
  --exit-on-stdin-eof       stop when standard input closes (tests use this)
)";
}

// value() steps i past the option's argument and throws if none is left. std::stoi and std::stoull
// throw on text that is not a number. main catches both, prints the message and usage, and returns
// 2.
bool parseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::runtime_error("missing value for " + name);
      return args[++i];
    };
    if (name == "--help" || name == "-h") {
      usage();
      // Help prints usage and exits with 0 before any later option is read.
      std::exit(0);
    } else if (name == "--host") {
      options.host = value();
    } else if (name == "--port") {
      options.port = std::stoi(value());
    } else if (name == "--tls-port") {
      options.tlsPort = std::stoi(value());
    } else if (name == "--cert") {
      options.certFile = value();
    } else if (name == "--key") {
      options.keyFile = value();
    } else if (name == "--token-mode") {
      options.settings.tokenMode = value();
      if (!fake_ocr::isTokenMode(options.settings.tokenMode))
        throw std::runtime_error("unknown token mode " + options.settings.tokenMode);
    } else if (name == "--idcard-mode") {
      options.settings.idcardMode = value();
      if (!fake_ocr::isIdcardMode(options.settings.idcardMode))
        throw std::runtime_error("unknown idcard mode " + options.settings.idcardMode);
    } else if (name == "--delay-ms") {
      options.settings.delayMs = std::stoi(value());
    } else if (name == "--oversize-bytes") {
      options.settings.oversizeBytes = std::stoull(value());
    } else if (name == "--latency-ms") {
      options.settings.latencyMs = std::stoi(value());
    } else if (name == "--qps-limit") {
      options.settings.qpsLimit = std::stoi(value());
    } else if (name == "--qps-window-ms") {
      options.settings.qpsWindowMs = std::stoi(value());
      if (options.settings.qpsWindowMs < 1 || options.settings.qpsWindowMs > 1000)
        throw std::runtime_error("--qps-window-ms takes 1 to 1000");
    } else if (name == "--token-lifetime-s") {
      options.settings.tokenLifetimeS = std::stoi(value());
    } else if (name == "--daily-quota") {
      options.settings.dailyQuota = std::stoi(value());
    } else if (name == "--redirect-status") {
      std::string status = value();
      if (!fake_ocr::isRedirectStatus(status))
        throw std::runtime_error("not a redirect status " + status);
      options.settings.redirectStatus = std::stoi(status);
    } else if (name == "--redirect-to") {
      options.settings.redirectTo = value();
    } else if (name == "--reply-status") {
      options.settings.replyStatus = std::stoi(value());
    } else if (name == "--drip-interval-ms") {
      options.settings.dripIntervalMs = std::stoi(value());
    } else if (name == "--default-identity") {
      std::string text = value();
      options.settings.defaultIdentity = fake_ocr::parseIdentity(text);
      if (!options.settings.defaultIdentity) throw std::runtime_error("bad identity " + text);
    } else if (name == "--access-token") {
      options.settings.accessToken = value();
    } else if (name == "--api-key") {
      options.settings.apiKey = value();
    } else if (name == "--secret-key") {
      options.settings.secretKey = value();
    } else if (name == "--no-record") {
      options.settings.record = false;
    } else if (name == "--exit-on-stdin-eof") {
      options.exitOnStdinEof = true;
    } else {
      throw std::runtime_error("unknown option " + name);
    }
  }
  // A certificate and a key must be given together. Giving neither means HTTP only.
  if (options.certFile.empty() != options.keyFile.empty())
    throw std::runtime_error("--cert and --key go together");
  return true;
}

// Returns the port actually bound. With port 0 it is the one chosen by the system, and main treats
// any negative result as failure.
int bindServer(httplib::Server& server, const std::string& host, int port) {
  if (port == 0) return server.bind_to_any_port(host);
  return server.bind_to_port(host, port) ? port : -1;
}

}  // namespace

// A failure after the options are read ends the stand-in with the exception's message, as it
// should: the test that started it sees it gone.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // Ignoring SIGPIPE lets writes to a connection the client or the drop modes have closed fail
  // with an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  Options options;
  try {
    parseOptions(argc, argv, options);
  } catch (const std::exception& e) {
    std::cerr << "fake-ocr-server: " << e.what() << "\n";
    usage();
    return 2;
  }

  fake_ocr::FakeService service(options.settings);
  httplib::Server plain;
  service.addRoutes(plain, "http");
  int port = bindServer(plain, options.host, options.port);
  if (port < 0) {
    std::cerr << "fake-ocr-server: cannot listen on " << options.host << ":" << options.port
              << "\n";
    return 1;
  }
  // Built from the host as given and the bound port, and used as the Location base of
  // "redirect-to-http".
  service.setPlainBase("http://" + options.host + ":" + std::to_string(port));
  std::unique_ptr<httplib::SSLServer> secure;
  int tlsPort = -1;
  if (!options.certFile.empty()) {
    secure =
        std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
    // An unreadable certificate or key leaves the server invalid, and the process exits with 1.
    if (!secure->is_valid()) {
      std::cerr << "fake-ocr-server: cannot use certificate " << options.certFile << "\n";
      return 1;
    }
    service.addRoutes(*secure, "https");
    tlsPort = bindServer(*secure, options.host, options.tlsPort);
    if (tlsPort < 0) {
      std::cerr << "fake-ocr-server: cannot listen on " << options.host << ":" << options.tlsPort
                << "\n";
      return 1;
    }
  }

  // Both sockets are bound before these lines are printed. A test reading "ready" learns the
  // actual ports, which matters when port 0 was requested. The flush is needed because stdout to a
  // pipe is block-buffered.
  std::printf("listening http://%s:%d\n", options.host.c_str(), port);
  if (secure) std::printf("listening https://%s:%d\n", options.host.c_str(), tlsPort);
  std::printf("ready\n");
  std::fflush(stdout);

  // Each listener blocks in its own thread. Without a certificate the second thread returns
  // immediately.
  std::thread plainThread([&] { plain.listen_after_bind(); });
  std::thread secureThread([&] {
    if (secure) secure->listen_after_bind();
  });
  if (options.exitOnStdinEof) {
    // fread returns 0 at end of input or on an error. _Exit then ends the whole process without
    // waiting for the listener threads or running destructors.
    std::thread([] {
      char buffer[256];
      while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
      }
      std::_Exit(0);  // the test that started us is gone
    }).detach();
  }
  // These joins return only when the listeners stop, which nothing here requests, so the usual way
  // out is the stdin watcher or a signal.
  plainThread.join();
  secureThread.join();
  return 0;
}
