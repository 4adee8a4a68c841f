/*
 * Keeps elements as raw bytes in one heap block, where the element at position i starts i *
 * elemSize bytes past elems. Each insertion first checks whether every slot is used and, if so,
 * grows the block by one allocation chunk, so element addresses taken earlier may move.
 * Replacement, deletion and disposal pass the old element to freeFn before its bytes are
 * overwritten, shifted out or released. VectorSearch runs a linear scan or the C library's bsearch
 * over the elements from startIndex on, then turns the match's address back into a position.
 */
#include "support/vector.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "support/assertion.h"

namespace {

// Both the linear and the binary search fit this shape, so VectorSearch can
// call whichever it picked the same way.
typedef void *(*searchRoutine)(const void *key, const void *base, size_t count, size_t elemSize,
                               VectorCompareFunction compare);

// No range check here: callers pass either a checked position or logicalLength itself, the slot
// just past the last element. Insertion and a search that starts at the end both use that slot.
// With elemSize 4, position 3 is 12 bytes in.
void *NthElement(const vector *v, int position) {
  return static_cast<char *>(v->elems) + static_cast<size_t>(position) * v->elemSize;
}

// Called only when every slot is used; with a chunk of 4 the capacity goes 4, 8, 12. realloc may
// move the block, so element addresses taken earlier go stale.
void VectorExpand(vector *v) {
  v->allocatedLength += v->allocationChunk;
  v->elems = realloc(v->elems, static_cast<size_t>(v->allocatedLength) * v->elemSize);
  ASSERT(v->elems);
}

// The address of the first of count elements for which compare(key, element)
// is 0, or NULL.
void *lsearch(const void *key, const void *base, size_t count, size_t elemSize,
              VectorCompareFunction compare) {
  const char *elem = static_cast<const char *>(base);
  for (size_t i = 0; i < count; i++, elem += elemSize) {
    if (compare(key, elem) == 0) return const_cast<char *>(elem);
  }
  return NULL;
}

}  // namespace

void VectorNew(vector *v, int elemSize, VectorFreeFunction freeFn, int initialAllocation) {
  ASSERT(elemSize > 0);
  ASSERT(initialAllocation >= 0);
  if (initialAllocation == 0) initialAllocation = kDefaultAllocation;
  v->elems = malloc(static_cast<size_t>(elemSize) * initialAllocation);
  ASSERT(v->elems != NULL);
  v->logicalLength = 0;
  v->allocatedLength = initialAllocation;
  v->allocationChunk = initialAllocation;
  v->elemSize = elemSize;
  v->freeFn = freeFn;
}

void VectorDispose(vector *v) {
  if (v->freeFn != NULL) {
    for (int i = 0; i < v->logicalLength; i++) v->freeFn(VectorNth(v, i));
  }
  free(v->elems);
}

int VectorLength(const vector *v) { return v->logicalLength; }

void *VectorNth(const vector *v, int position) {
  ASSERT((position >= 0) && (position < v->logicalLength));
  return NthElement(v, position);
}

void VectorReplace(vector *v, const void *elemAddr, int position) {
  ASSERT((position >= 0) && (position < v->logicalLength));
  ASSERT(elemAddr != NULL);
  void *slot = NthElement(v, position);
  if (v->freeFn != NULL) v->freeFn(slot);
  memcpy(slot, elemAddr, v->elemSize);
}

void VectorInsert(vector *v, const void *elemAddr, int position) {
  ASSERT((position >= 0) && (position <= v->logicalLength));
  ASSERT(elemAddr != NULL);
  // Grow before computing slot, since growing may move elems.
  if (v->logicalLength == v->allocatedLength) VectorExpand(v);
  void *slot = NthElement(v, position);
  // The two ranges overlap, hence memmove; inserting at logicalLength moves zero bytes.
  memmove(NthElement(v, position + 1), slot,
          static_cast<size_t>(v->logicalLength - position) * v->elemSize);
  memcpy(slot, elemAddr, v->elemSize);
  v->logicalLength++;
}

void VectorAppend(vector *v, const void *elemAddr) { VectorInsert(v, elemAddr, v->logicalLength); }

void VectorDelete(vector *v, int position) {
  ASSERT((position >= 0) && (position < v->logicalLength));
  void *slot = NthElement(v, position);
  if (v->freeFn != NULL) v->freeFn(slot);
  // Decrementing first makes logicalLength - position the count of elements after the gap:
  // deleting position 0 of 3 moves 2 elements.
  v->logicalLength--;
  memmove(slot, NthElement(v, position + 1),
          static_cast<size_t>(v->logicalLength - position) * v->elemSize);
}

void VectorSort(vector *v, VectorCompareFunction compare) {
  ASSERT(compare != NULL);
  qsort(v->elems, v->logicalLength, v->elemSize, compare);
}

void VectorMap(vector *v, VectorMapFunction mapFn, void *auxData) {
  ASSERT(mapFn != NULL);
  for (int i = 0; i < v->logicalLength; i++) mapFn(NthElement(v, i), auxData);
}

int VectorSearch(const vector *v, const void *key, VectorCompareFunction searchFn, int startIndex,
                 bool isSorted) {
  ASSERT(searchFn != NULL);
  ASSERT((startIndex >= 0) && (startIndex <= v->logicalLength));
  searchRoutine search = isSorted ? bsearch : lsearch;
  void *found =
      search(key, NthElement(v, startIndex), v->logicalLength - startIndex, v->elemSize, searchFn);
  if (found == NULL) return kNotFound;
  // The offset is measured from elems, not from startIndex, so the result is a position in the
  // whole vector.
  return static_cast<int>((static_cast<char *>(found) - static_cast<char *>(v->elems)) /
                          v->elemSize);
}
