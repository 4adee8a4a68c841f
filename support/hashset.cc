/*
 * Implements the set as one vector per bucket. hashfn picks the bucket, and a linear search with
 * comparefn finds an equal element inside it. Entering or looking up therefore costs one hash call
 * plus one comparison per element already in that bucket.
 */
#include "support/hashset.h"

#include <stddef.h>
#include <stdlib.h>

#include "support/assertion.h"

namespace {

// Each bucket starts with room for two elements and grows by two.
constexpr int kBucketAllocation = 2;

}  // namespace

void HashSetNew(hashset *h, int elemSize, int numBuckets, HashSetHashFunction hashfn,
                HashSetCompareFunction comparefn, HashSetFreeFunction freefn) {
  ASSERT(elemSize > 0);
  ASSERT(numBuckets > 0);
  ASSERT(hashfn != NULL);
  ASSERT(comparefn != NULL);
  // One vector per bucket, each made with freefn so that replacing or disposing an element cleans
  // it up.
  h->buckets = static_cast<vector *>(malloc(static_cast<size_t>(numBuckets) * sizeof(vector)));
  ASSERT(h->buckets != NULL);
  for (int i = 0; i < numBuckets; i++) {
    VectorNew(&h->buckets[i], elemSize, freefn, kBucketAllocation);
  }
  h->numBuckets = numBuckets;
  h->elemSize = elemSize;
  h->elemCount = 0;
  h->hashfn = hashfn;
  h->comparefn = comparefn;
}

void HashSetDispose(hashset *h) {
  for (int i = 0; i < h->numBuckets; i++) VectorDispose(&h->buckets[i]);
  free(h->buckets);
}

int HashSetCount(const hashset *h) { return h->elemCount; }

void HashSetMap(hashset *h, HashSetMapFunction mapfn, void *auxData) {
  ASSERT(mapfn != NULL);
  for (int i = 0; i < h->numBuckets; i++) VectorMap(&h->buckets[i], mapfn, auxData);
}

void HashSetEnter(hashset *h, const void *elemAddr) {
  int hashCode = h->hashfn(elemAddr, h->numBuckets);
  ASSERT((hashCode >= 0) && (hashCode < h->numBuckets));
  vector *bucket = &h->buckets[hashCode];
  // Searches the bucket from its start, with no order assumed.
  int position = VectorSearch(bucket, elemAddr, h->comparefn, 0, false);
  if (position == kNotFound) {
    VectorAppend(bucket, elemAddr);
    h->elemCount++;
  } else {
    // An equal element keeps its slot, so elemCount stays the same and the order in which
    // HashSetMap visits elements is unchanged.
    VectorReplace(bucket, elemAddr, position);
  }
}

void *HashSetLookup(const hashset *h, const void *elemAddr) {
  int hashCode = h->hashfn(elemAddr, h->numBuckets);
  ASSERT((hashCode >= 0) && (hashCode < h->numBuckets));
  const vector *bucket = &h->buckets[hashCode];
  int position = VectorSearch(bucket, elemAddr, h->comparefn, 0, false);
  return position == kNotFound ? NULL : VectorNth(bucket, position);
}
