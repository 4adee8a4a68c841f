// A growable array of fixed-size elements stored by value as raw bytes. The
// client gives the element size once and hands elements over by address; the
// vector copies them into one contiguous block that grows by a fixed chunk.
// Broken preconditions and failed allocations stop the program through ASSERT.
#ifndef SUPPORT_VECTOR_H_
#define SUPPORT_VECTOR_H_

// Negative, zero or positive as the first element orders before, equal to or
// after the second; in searches the first argument is the key.
typedef int (*VectorCompareFunction)(const void *elemAddr1, const void *elemAddr2);
// Called once per element by VectorMap, with the client's auxData.
typedef void (*VectorMapFunction)(void *elemAddr, void *auxData);
// Releases what an element owns, never the element's slot itself.
typedef void (*VectorFreeFunction)(void *elemAddr);

// Filled by VectorNew in storage the client provides. Invariants:
// 0 <= logicalLength <= allocatedLength, and allocatedLength is a whole multiple
// of allocationChunk (the storage grows by chunks and never shrinks).
typedef struct {
  void *elems;
  int logicalLength;
  int allocatedLength;
  int allocationChunk;
  int elemSize;
  VectorFreeFunction freeFn;
} vector;

// Slots used when the client asks for an initial allocation of 0.
inline constexpr int kDefaultAllocation = 4;
// What VectorSearch returns when no element matches.
inline constexpr int kNotFound = -1;

// Makes v an empty vector of elemSize-byte elements with initialAllocation slots
// (0 means kDefaultAllocation), which is also the growth chunk. freeFn may be NULL.
void VectorNew(vector *v, int elemSize, VectorFreeFunction freeFn, int initialAllocation);

// Calls freeFn on every element in position order, then releases the storage.
void VectorDispose(vector *v);

// The number of elements in use.
int VectorLength(const vector *v);

// The address of the element at position, valid until the next insertion,
// append or deletion.
void *VectorNth(const vector *v, int position);

// Cleans up the element at position through freeFn, then copies *elemAddr over it.
void VectorReplace(vector *v, const void *elemAddr, int position);

// Copies *elemAddr in at position (0 to the length), shifting the tail up by one.
void VectorInsert(vector *v, const void *elemAddr, int position);

// Copies *elemAddr in after the last element.
void VectorAppend(vector *v, const void *elemAddr);

// Cleans up the element at position through freeFn and closes the gap.
void VectorDelete(vector *v, int position);

// Sorts the elements in place with qsort; equal elements end in no set order.
void VectorSort(vector *v, VectorCompareFunction compare);

// Calls mapFn(element, auxData) on each element in position order.
void VectorMap(vector *v, VectorMapFunction mapFn, void *auxData);

// The position of an element at or after startIndex for which searchFn(key,
// element) is 0, or kNotFound. With isSorted the elements from startIndex on
// must be in searchFn order and are binary searched; otherwise the first match
// is returned.
int VectorSearch(const vector *v, const void *key, VectorCompareFunction searchFn, int startIndex,
                 bool isSorted);

#endif  // SUPPORT_VECTOR_H_
