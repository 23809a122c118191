// Per-call cost of webExchange on loopback: a 600 KB form POST answered by a 2 KB JSON reply.
// The server address comes from IDR_BENCH_URL (bench/web_request_vs_curl.sh starts the fake
// OCR service and sets it), e.g. http://127.0.0.1:8080/oauth/2.0/token?
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "web/web_request.h"

namespace {

std::string formBody(std::size_t size) {
  std::string body = "image=";
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%2B%2F";
  while (body.size() < size - 19) body += alphabet[body.size() % 68];
  return body + "&id_card_side=front";
}

void BM_WebRequestPost600K(benchmark::State& state) {
  const char* url = std::getenv("IDR_BENCH_URL");
  if (url == nullptr) {
    state.SkipWithError("IDR_BENCH_URL not set (run bench/web_request_vs_curl.sh)");
    return;
  }
  idr::WebRequestArgs args;
  args.method = idr::HttpMethod::post;
  args.body = idr::Text(formBody(std::size_t{600} * 1024));
  if (const char* ca = std::getenv("IDR_BENCH_CA")) args.caFile = idr::Text(ca);
  const idr::Text address(url);
  std::size_t replyBytes = 0;
  for (auto _ : state) {
    idr::Bytes reply = idr::webExchange(address, args).body;
    replyBytes = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = static_cast<double>(replyBytes);
  if (replyBytes == 0) state.SkipWithError("empty reply");
}
BENCHMARK(BM_WebRequestPost600K)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
