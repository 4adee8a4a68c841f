/*
 * Maps anonymous memory on 2 MiB boundaries. It maps one large page more than needed, unmaps the
 * unaligned head and the surplus tail, and asks the kernel to back the rest with large pages.
 */
#include "movies/records/bulk-memory.h"

#include <stdint.h>
#include <sys/mman.h>

#include "support/assertion.h"

namespace {

const size_t kLargePageBytes = size_t{2} << 20;

// Rounds up to a multiple of 2 MiB by adding one less and clearing the low bits: 3 MiB gives 4
// MiB, and 4 MiB stays.
size_t roundedUp(size_t bytes) { return (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1); }

}  // namespace

void *mapBulkMemory(size_t bytes) {
  size_t length = roundedUp(bytes);
  // A large page more than asked for, so that an aligned run fits; the rest goes back.
  size_t mapped = length + kLargePageBytes;
  void *region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT(region != MAP_FAILED);
  uintptr_t regionStart = reinterpret_cast<uintptr_t>(region);
  uintptr_t start = roundedUp(regionStart);
  if (start > regionStart) munmap(region, start - regionStart);
  uintptr_t end = start + length, regionEnd = regionStart + mapped;
  if (regionEnd > end) munmap(reinterpret_cast<void *>(end), regionEnd - end);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void *>(start), length, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void *>(start);
}

// The same rounded length that mapBulkMemory kept is unmapped, so callers pass the byte count they
// first asked for.
void unmapBulkMemory(void *memory, size_t bytes) { munmap(memory, roundedUp(bytes)); }
