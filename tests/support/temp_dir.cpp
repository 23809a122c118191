/*
 * Creates a new uniquely named folder under the system temporary folder and deletes it with its
 * contents on destruction. On Windows it tries up to 16 random names, relying on CreateDirectoryW
 * to fail for a name that exists; elsewhere mkdtemp fills in the XXXXXX.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace idr::test {

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a random name, created only if nobody has it yet.
  std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
    std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                      ("idr-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                       std::to_string(random() & 0xFFFFFFFFu));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "idr-test-XXXXXX").string();
  // mkdtemp rewrites the pattern in place, so it then holds the created path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  // Removal errors are ignored so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace idr::test
