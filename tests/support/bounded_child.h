#pragma once

#include <functional>
#include <string>

namespace idr::test {

// Runs `check` in a child process whose address space is limited to 1 GiB (no limit in
// sanitizer builds, whose shadow memory needs terabytes of address space) and returns what it
// returned. A child that dies, killed by the limit or by a crash, fails the calling test with
// `whatDied` in the message. POSIX only: it forks.
std::string inBoundedChild(const std::function<std::string()>& check, const char* whatDied);

}  // namespace idr::test
