#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_ocr_server.h"
#include "person_tree.h"
#include "recognition/cloud/cloud_card_reader.h"

#if defined(__SANITIZE_ADDRESS__)
#define IDR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IDR_ADDRESS_SANITIZER 1
#endif
#endif

namespace idr::test {
namespace {

std::string kindNumber(ReadProblemKind kind) {
  return "problem " + std::to_string(static_cast<int>(kind));
}

// Reads cards on `reads` threads at once in a child process under a 1 GiB address-space limit
// (none in sanitizer builds, whose shadow memory needs terabytes of address space). Each read's
// problem comes back as one line; a child that dies is a failure of the test.
std::vector<std::string> readsInBoundedChild(const ServiceEndpoint& service, int reads) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
#ifndef IDR_ADDRESS_SANITIZER
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    CloudCardReader reader(service, {"K", "S"}, std::make_shared<TokenCache>(), 0,
                           {.transientRetries = 0});
    const Bytes picture(jpegPicture(60, 40));
    std::mutex lock;
    std::string report;
    std::vector<std::thread> threads;
    for (int i = 0; i < reads; ++i) {
      threads.emplace_back([&] {
        StopFlag stop;
        const CardReading reading = reader.read(picture, stop);
        std::lock_guard guard(lock);
        report += (reading.ok() ? std::string("ok") : kindNumber(reading.problem.kind)) + "\n";
      });
    }
    for (std::thread& thread : threads) thread.join();
    ssize_t ignored = ::write(pipeFds[1], report.data(), report.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the reading process died (status " << status << ")";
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
