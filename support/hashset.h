// A set of fixed-size elements stored by value, with a bucket count fixed at
// creation and one vector per bucket. Entering an element the set already holds
// replaces the stored copy, so a set of records keyed by their first field works
// as a map. Broken preconditions stop the program through ASSERT.
#ifndef SUPPORT_HASHSET_H_
#define SUPPORT_HASHSET_H_

#include "support/vector.h"

// The element's bucket, which must lie in 0 to numBuckets - 1.
typedef int (*HashSetHashFunction)(const void *elemAddr, int numBuckets);
// Zero when both are the same member; the first argument is the element being
// entered or looked up, the second a stored one.
typedef int (*HashSetCompareFunction)(const void *elemAddr1, const void *elemAddr2);
// Called once per element by HashSetMap, with the client's auxData.
typedef void (*HashSetMapFunction)(void *elemAddr, void *auxData);
// Releases what an element owns, never the element's slot itself.
typedef void (*HashSetFreeFunction)(void *elemAddr);

// Filled by HashSetNew in storage the client provides. Every element lives in
// the bucket hashfn names for it, in the order it was first entered; no two
// stored elements compare equal; elemCount is the sum of the bucket lengths.
typedef struct {
  vector *buckets;
  int numBuckets;
  int elemSize;
  int elemCount;
  HashSetHashFunction hashfn;
  HashSetCompareFunction comparefn;
} hashset;

// Makes h an empty set of elemSize-byte elements over numBuckets buckets; the
// buckets clean up dropped elements with freefn, which may be NULL.
void HashSetNew(hashset *h, int elemSize, int numBuckets, HashSetHashFunction hashfn,
                HashSetCompareFunction comparefn, HashSetFreeFunction freefn);

// Cleans up every element, bucket by bucket, and releases the buckets.
void HashSetDispose(hashset *h);

// The number of elements stored.
int HashSetCount(const hashset *h);

// Calls mapfn(element, auxData) on each element, bucket by bucket and within a
// bucket in the order of first entry.
void HashSetMap(hashset *h, HashSetMapFunction mapfn, void *auxData);

// Adds a copy of *elemAddr, or replaces the equal element in place after
// cleaning it up.
void HashSetEnter(hashset *h, const void *elemAddr);

// The address of the stored element equal to *elemAddr, or NULL; valid until
// the next HashSetEnter or HashSetDispose.
void *HashSetLookup(const hashset *h, const void *elemAddr);

#endif  // SUPPORT_HASHSET_H_
