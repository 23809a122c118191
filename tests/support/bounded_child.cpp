#include "bounded_child.h"

#ifndef _WIN32

#include <stdexcept>

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Sanitizers reserve terabytes of address space for their shadow memory: no limit under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IDR_SANITIZER_SHADOW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define IDR_SANITIZER_SHADOW 1
#endif
#endif

namespace idr::test {

std::string inBoundedChild(const std::function<std::string()>& check, const char* whatDied) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
#ifndef IDR_SANITIZER_SHADOW
    // glibc reserves 64 MiB of address space (128 MiB while it aligns) for each thread's malloc
    // arena: sixteen reading threads would meet the limit through reservations alone, not through
    // memory used. One arena keeps the limit a measure of what the check allocates.
    ::mallopt(M_ARENA_MAX, 1);
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    const std::string report = check();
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
      << whatDied << " (status " << status << ")";
  return report;
}

}  // namespace idr::test

#endif
