#pragma once

#include <cstddef>

namespace idr::gb18030 {

// GB 18030 beyond code page 936, for the Windows build: Windows' own code page 54936 is missing
// under Wine, and its tables follow an older edition of the standard than glibc's.

// A two-byte code that means another character in GB 18030 than in code page 936.
struct TwoByteCode {
  unsigned short code;  // lead byte << 8 | trail byte
  char32_t character;
};
extern const TwoByteCode kTwoByteCodes[];  // sorted by code
extern const std::size_t kTwoByteCodeCount;

// Characters first .. first + count - 1 of the Basic Multilingual Plane have the four-byte codes
// whose linear numbers are linear .. linear + count - 1.
struct FourByteRun {
  char32_t first;
  int linear;
  int count;
};
extern const FourByteRun kFourByteRuns[];  // sorted by first, and so by linear
extern const std::size_t kFourByteRunCount;

}  // namespace idr::gb18030
