#pragma once

#include <array>
#include <cstddef>

namespace idr {

// The memory of one script heap, capped. Small blocks come from 64 KiB chunks through free
// lists by size class, so that creating and destroying a heap (thousands of small blocks) costs
// a handful of system allocations; larger blocks go to malloc. Everything is released with the
// object. Used by one heap, so by one thread at a time.
class EngineMemory {
 public:
  explicit EngineMemory(std::size_t limit) : limit_(limit) {}
  ~EngineMemory();
  EngineMemory(const EngineMemory&) = delete;
  EngineMemory& operator=(const EngineMemory&) = delete;

  // Null when the cap or the system refuses; realloc then leaves the old block as it was.
  void* allocate(std::size_t size);
  void* reallocate(void* block, std::size_t size);
  void release(void* block);

  // Bytes taken from the system: whole chunks and the large blocks.
  std::size_t inUse() const { return used_; }

  // The hooks of duk_create_heap, with the EngineMemory as their user data.
  static void* allocHook(void* memory, std::size_t size);
  static void* reallocHook(void* memory, void* block, std::size_t size);
  static void freeHook(void* memory, void* block);

 private:
  static constexpr std::size_t kGrain = 16;         // block sizes are multiples of this
  static constexpr std::size_t kSmallLimit = 1024;  // larger blocks go to malloc
  static constexpr std::size_t kChunkSize = std::size_t{64} << 10;

  bool reserve(std::size_t bytes);
  void* allocateSmall(std::size_t size);

  std::size_t limit_;
  std::size_t used_ = 0;
  std::array<void*, kSmallLimit / kGrain + 1> freeLists_{};
  void* chunks_ = nullptr;  // each chunk starts with the address of the one before
  char* bump_ = nullptr;    // unused rest of the newest chunk
  char* bumpEnd_ = nullptr;
};

}  // namespace idr
