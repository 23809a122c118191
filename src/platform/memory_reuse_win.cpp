#include "platform/memory_reuse.h"

namespace idr {

// The Windows heap keeps freed blocks for reuse by itself.
void keepFreedMemoryForReuse() {
}

}  // namespace idr
