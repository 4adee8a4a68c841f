// Memory for arrays of hundreds of thousands of entries, such as the cast
// entries that castlist gathers for a prolific performer. Each large array has
// a mapping of its own, aligned to 2 MiB and asking for pages of that size: on
// a virtual machine a fresh 4 KiB page can cost ten microseconds and more (a
// fault, a zeroing, exits to the host), several times the array's own work on
// it, where a 2 MiB page costs about what zeroing it does.
#ifndef MOVIES_RECORDS_BULK_MEMORY_H_
#define MOVIES_RECORDS_BULK_MEMORY_H_

#include <stddef.h>

#include <vector>

// Arrays smaller than this come from the heap, whose pages they share.
inline constexpr size_t kBulkMemoryFrom = size_t{1} << 20;

// Zero-filled memory of at least `bytes` bytes, mapped on its own. A system
// without large pages gives ordinary ones; one without memory fails the
// assertion, as the heap would.
void *mapBulkMemory(size_t bytes);

// Releases what mapBulkMemory(bytes) gave.
void unmapBulkMemory(void *memory, size_t bytes);

// std::vector's allocator: arrays of kBulkMemoryFrom bytes and more are mapped
// by mapBulkMemory, the others come from the heap.
template <typename T>
struct BulkAllocator {
  typedef T value_type;

  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U> &) {}

  T *allocate(size_t count) {
    size_t bytes = count * sizeof(T);
    if (bytes < kBulkMemoryFrom) return static_cast<T *>(::operator new(bytes));
    return static_cast<T *>(mapBulkMemory(bytes));
  }
  void deallocate(T *memory, size_t count) {
    size_t bytes = count * sizeof(T);
    if (bytes < kBulkMemoryFrom) {
      ::operator delete(memory);
    } else {
      unmapBulkMemory(memory, bytes);
    }
  }

  template <typename U>
  bool operator==(const BulkAllocator<U> &) const {
    return true;
  }
  template <typename U>
  bool operator!=(const BulkAllocator<U> &) const {
    return false;
  }
};

template <typename T>
using BulkVector = std::vector<T, BulkAllocator<T>>;

#endif  // MOVIES_RECORDS_BULK_MEMORY_H_
