/*
 * Serves a capped script heap. Requests of up to 1024 bytes are rounded up to 16-byte size classes
 * and either reused from that class's free list or cut from the newest 64 KiB chunk. Larger
 * requests go to malloc. Every block carries its requested size in a 16-byte header in front of
 * it, so release and reallocate can find its class. used_ counts whole chunks and large payloads
 * against limit_. Released small blocks stay on their free list until the destructor frees the
 * chunk chain.
 */
#include "json/engine_memory.h"

#include <cstdlib>
#include <cstring>

namespace idr {

namespace {

// Each block carries its requested size in front, at the strictest alignment.
constexpr std::size_t kHeader = 16;
static_assert(kHeader >= alignof(std::max_align_t));

std::size_t& sizeOf(void* block) {
  return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
}

void*& nextOf(void* p) {
  return *static_cast<void**>(p);
}

}  // namespace

EngineMemory::~EngineMemory() {
  while (chunks_ != nullptr) {
    void* before = nextOf(chunks_);
    std::free(chunks_);
    chunks_ = before;
  }
}

bool EngineMemory::reserve(std::size_t bytes) {
  // Written as a subtraction so that used_ + bytes cannot overflow; reserve only ever adds what
  // fits, so used_ never exceeds limit_ and limit_ - used_ never wraps.
  if (bytes > limit_ - used_) return false;
  used_ += bytes;
  return true;
}

void* EngineMemory::allocateSmall(std::size_t size) {
  // Example: size 17 gives (17 + 15) / 16 = 2, a 32-byte slot. Size 1024 gives class 64, the last
  // of the 65 lists.
  const std::size_t sizeClass = (size + kGrain - 1) / kGrain;
  void*& head = freeLists_[sizeClass];
  void* block = head;
  if (block != nullptr) {
    head = nextOf(block);
  } else {
    const std::size_t bytes = kHeader + sizeClass * kGrain;
    // bump_ and bumpEnd_ start null, so the first small request always takes a chunk. A tail too
    // short for this slot is abandoned.
    if (static_cast<std::size_t>(bumpEnd_ - bump_) < bytes) {
      if (!reserve(kChunkSize)) return nullptr;
      void* chunk = std::malloc(kChunkSize);
      if (chunk == nullptr) {
        // Undoes the reservation so used_ counts only memory actually held.
        used_ -= kChunkSize;
        return nullptr;
      }
      nextOf(chunk) = chunks_;
      chunks_ = chunk;
      bump_ = static_cast<char*>(chunk) + kHeader;  // past the link, aligned
      bumpEnd_ = static_cast<char*>(chunk) + kChunkSize;
    }
    // The 16-byte header and the 16-multiple slot sizes keep every block 16-aligned within the
    // chunk, as the static_assert requires.
    block = bump_ + kHeader;
    bump_ += bytes;
  }
  sizeOf(block) = size;
  return block;
}

void* EngineMemory::allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (size <= kSmallLimit) return allocateSmall(size);
  // Only the payload is charged against the cap; the header is not.
  if (!reserve(size)) return nullptr;
  char* raw = static_cast<char*>(std::malloc(kHeader + size));
  if (raw == nullptr) {
    used_ -= size;
    return nullptr;
  }
  void* block = raw + kHeader;
  sizeOf(block) = size;
  return block;
}

void EngineMemory::release(void* block) {
  if (block == nullptr) return;
  const std::size_t size = sizeOf(block);
  if (size <= kSmallLimit) {
    void*& head = freeLists_[(size + kGrain - 1) / kGrain];
    // The free-list link overwrites the block's first bytes, which every slot of at least 16 bytes
    // has room for. used_ stays unchanged, because the chunk is still held.
    nextOf(block) = head;
    head = block;
  } else {
    used_ -= size;
    std::free(static_cast<char*>(block) - kHeader);
  }
}

void* EngineMemory::reallocate(void* block, std::size_t size) {
  if (block == nullptr) return allocate(size);
  if (size == 0) {
    release(block);
    return nullptr;
  }
  const std::size_t old = sizeOf(block);
  // Example: a block growing from 20 to 30 bytes stays in class 2 and keeps its address.
  if (old <= kSmallLimit && size <= kSmallLimit &&
      (old + kGrain - 1) / kGrain == (size + kGrain - 1) / kGrain) {
    sizeOf(block) = size;  // fits the same slot
    return block;
  }
  if (old > kSmallLimit && size > kSmallLimit) {
    // Only growth is charged. On failure the old block is untouched, as realloc requires.
    if (size > old && !reserve(size - old)) return nullptr;
    void* grown = std::realloc(static_cast<char*>(block) - kHeader, kHeader + size);
    if (grown == nullptr) {
      if (size > old) used_ -= size - old;
      return nullptr;
    }
    if (size < old) used_ -= old - size;
    void* moved = static_cast<char*>(grown) + kHeader;
    sizeOf(moved) = size;
    return moved;
  }
  // The block crosses the 1024-byte line, so it moves by copy. If allocation fails, the old block
  // stays valid.
  void* moved = allocate(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old < size ? old : size);
  release(block);
  return moved;
}

void* EngineMemory::allocHook(void* memory, std::size_t size) {
  return static_cast<EngineMemory*>(memory)->allocate(size);
}

void* EngineMemory::reallocHook(void* memory, void* block, std::size_t size) {
  return static_cast<EngineMemory*>(memory)->reallocate(block, size);
}

void EngineMemory::freeHook(void* memory, void* block) {
  static_cast<EngineMemory*>(memory)->release(block);
}

}  // namespace idr
