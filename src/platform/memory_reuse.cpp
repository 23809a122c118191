#include "platform/memory_reuse.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace idr {

void keepFreedMemoryForReuse() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Blocks up to 32 MiB (glibc's own upper bound for this setting) come from the heap, and up
  // to 64 MiB of free heap stays mapped: enough for several cards in flight, little beside a
  // decoded photo. A larger picture is still mapped and unmapped on its own.
  constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
  constexpr int kFreeHeapKept = 64 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kFreeHeapKept);
#endif
}

}  // namespace idr
