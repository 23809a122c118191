#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bounded_child.h"
#include "fake_ocr_server.h"
#include "person_tree.h"
#include "recognition/cloud/cloud_card_reader.h"

namespace idr::test {
namespace {

std::string kindNumber(ReadProblemKind kind) {
  return "problem " + std::to_string(static_cast<int>(kind));
}

// Reads cards on `reads` threads at once in a child process under a 1 GiB address-space limit
// (none in sanitizer builds, whose shadow memory needs terabytes of address space). Each read's
// problem comes back as one line; a child that dies is a failure of the test.
std::vector<std::string> readsInBoundedChild(const ServiceEndpoint& service, int reads) {
  const std::string report = inBoundedChild(
      [&] {
        CloudCardReader reader(service, {"K", "S"}, std::make_shared<TokenCache>(), 0,
                               {.transientRetries = 0});
        const Bytes picture(jpegPicture(60, 40));
        std::mutex lock;
        std::string lines;
        std::vector<std::thread> threads;
        for (int i = 0; i < reads; ++i) {
          threads.emplace_back([&] {
            StopFlag stop;
            const CardReading reading = reader.read(picture, stop);
            std::lock_guard guard(lock);
            lines += (reading.ok() ? std::string("ok") : kindNumber(reading.problem.kind)) + "\n";
          });
        }
        for (std::thread& thread : threads) thread.join();
        return lines;
      },
      "the reading process died");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(report.substr(at, end - at));
  return lines;
}

// A valid JSON reply of 60 MiB, sixteen reads at once: each is refused while it arrives, and
// the process lives.
TEST(ServiceMemory, HugeRepliesOnManyThreadsAreRefusedInBoundedMemory) {
  FakeOcrServer server;
  server.setOversizeBytes(std::size_t{60} << 20);
  server.setIdcardMode("oversized");
  ServiceEndpoint service;
  service.baseUrl = gbk(server.httpUrl());

  const std::vector<std::string> reasons = readsInBoundedChild(service, 16);
  EXPECT_EQ(reasons, std::vector<std::string>(16, kindNumber(ReadProblemKind::replyTooLarge)));
}

}  // namespace
}  // namespace idr::test
