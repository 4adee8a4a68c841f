/*
 * Tests the hashset with records whose hash names the bucket outright and whose comparison reads
 * only the name. Each test can therefore choose where elements land and tell a replaced copy by
 * its value. Global counters record the hash and compare calls each operation makes, and a string
 * records the elements freefn saw, in order. Death tests check that each ASSERT reports the broken
 * condition.
 */
#include "support/hashset.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "gtest/gtest.h"
#include "support/assertion_testing.h"

namespace {

// A record keyed by its first field; the hash names the bucket directly.
struct entry {
  int bucket;
  char name;
  char value;
};

int gHashCalls;
int gCompareCalls;
std::string gFreed;

// Ignores numBuckets and returns the stored field, so tests must keep bucket within 0 to 6 for the
// 7 buckets SetUp asks for.
int BucketField(const void *elemAddr, int numBuckets) {
  gHashCalls++;
  (void)numBuckets;
  return static_cast<const entry *>(elemAddr)->bucket;
}

// Only name decides equality; value is payload that shows which copy is stored.
int CompareNames(const void *a, const void *b) {
  gCompareCalls++;
  return static_cast<const entry *>(a)->name - static_cast<const entry *>(b)->name;
}

// Appends name then value, so "a1" means the copy of a with value 1 was cleaned up.
void RecordFreed(void *elemAddr) {
  const entry *e = static_cast<const entry *>(elemAddr);
  gFreed += e->name;
  gFreed += e->value;
}

void RecordVisit(void *elemAddr, void *auxData) {
  *static_cast<std::string *>(auxData) += static_cast<entry *>(elemAddr)->name;
}

class HashSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHashCalls = 0;
    gCompareCalls = 0;
    gFreed.clear();
    HashSetNew(&set_, sizeof(entry), 7, BucketField, CompareNames, RecordFreed);
  }
  void TearDown() override {
    if (!disposed_) HashSetDispose(&set_);
  }
  void Enter(int bucket, char name, char value) {
    entry e = {bucket, name, value};
    HashSetEnter(&set_, &e);
  }
  // The names of the stored elements in the order HashSetMap visits them.
  std::string VisitedNames() {
    std::string visited;
    HashSetMap(&set_, RecordVisit, &visited);
    return visited;
  }
  const entry *Lookup(int bucket, char name) {
    entry key = {bucket, name, '?'};
    return static_cast<const entry *>(HashSetLookup(&set_, &key));
  }

  hashset set_;
  bool disposed_ = false;
};

TEST_F(HashSetTest, LookupInAnEmptySetHashesOnceAndComparesNothing) {
  EXPECT_EQ(HashSetCount(&set_), 0);
  EXPECT_EQ(Lookup(3, 'a'), nullptr);
  EXPECT_EQ(gHashCalls, 1);
  EXPECT_EQ(gCompareCalls, 0);
}

TEST_F(HashSetTest, EnterThenLookUpByKey) {
  Enter(3, 'a', '1');
  Enter(3, 'b', '2');
  Enter(0, 'c', '3');
  EXPECT_EQ(HashSetCount(&set_), 3);
  ASSERT_NE(Lookup(3, 'b'), nullptr);
  EXPECT_EQ(Lookup(3, 'b')->value, '2');
  EXPECT_EQ(Lookup(0, 'c')->value, '3');
  EXPECT_EQ(Lookup(3, 'c'), nullptr) << "only the named bucket is searched";
  EXPECT_TRUE(gFreed.empty());
}

TEST_F(HashSetTest, EnteringAnEqualElementReplacesItInPlace) {
  Enter(2, 'a', '1');
  Enter(2, 'b', '2');
  const entry *before = Lookup(2, 'a');
  Enter(2, 'a', '9');
  EXPECT_EQ(HashSetCount(&set_), 2);
  EXPECT_EQ(gFreed, "a1");
  // Replacing cleaned up the old copy a1 but kept its address, so the pointer from the earlier
  // lookup now sees value 9.
  EXPECT_EQ(Lookup(2, 'a'), before);
  EXPECT_EQ(Lookup(2, 'a')->value, '9');
  EXPECT_EQ(VisitedNames(), "ab");
}

TEST_F(HashSetTest, BucketsGrowByTwo) {
  Enter(4, 'a', '1');
  Enter(4, 'b', '2');
  // Two elements fill the starting allocation of 2, the third grows it to 4, and the untouched
  // bucket 0 stays at 2.
  EXPECT_EQ(set_.buckets[4].allocatedLength, 2);
  Enter(4, 'c', '3');
  EXPECT_EQ(VectorLength(&set_.buckets[4]), 3);
  EXPECT_EQ(set_.buckets[4].allocatedLength, 4);
  EXPECT_EQ(set_.buckets[0].allocatedLength, 2);
}

TEST_F(HashSetTest, MapGoesBucketByBucketInOrderOfEntry) {
  Enter(5, 'a', '1');
  Enter(2, 'b', '2');
  Enter(5, 'c', '3');
  Enter(2, 'd', '4');
  Enter(6, 'e', '5');
  // Bucket 2 holds b then d, bucket 5 holds a then c, and bucket 6 holds e; buckets are visited in
  // index order.
  EXPECT_EQ(VisitedNames(), "bdace");
}

TEST_F(HashSetTest, DisposeCleansUpStoredElementsOnlyOnce) {
  Enter(1, 'a', '1');
  Enter(0, 'b', '2');
  Enter(1, 'a', '3');
  EXPECT_EQ(gFreed, "a1");
  HashSetDispose(&set_);
  disposed_ = true;
  // Dispose goes bucket by bucket: b2 from bucket 0 comes before a3 from bucket 1, and the
  // replaced a1 is not cleaned up again.
  EXPECT_EQ(gFreed, "a1b2a3");
}

// Elements owning heap text, so the leak checker sees a missed clean-up.
int HashText(const void *elemAddr, int numBuckets) {
  // Buckets by length modulo numBuckets: with 3 buckets, ash and elm land in bucket 0 and birch, 5
  // letters, in bucket 2.
  return static_cast<int>(strlen(*static_cast<char *const *>(elemAddr)) % numBuckets);
}
int CompareText(const void *a, const void *b) {
  return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}
void FreeText(void *elemAddr) { free(*static_cast<char **>(elemAddr)); }

TEST(HashSetOwnershipTest, ReplacedAndStoredTextsAreReleased) {
  hashset words;
  HashSetNew(&words, sizeof(char *), 3, HashText, CompareText, FreeText);
  // The second ash replaces the first, whose copy FreeText releases; every other strdup is
  // released by HashSetDispose.
  for (const char *word : {"ash", "elm", "ash", "birch"}) {
    char *copy = strdup(word);
    HashSetEnter(&words, &copy);
  }
  EXPECT_EQ(HashSetCount(&words), 3);
  const char *key = "birch";
  EXPECT_STREQ(*static_cast<char **>(HashSetLookup(&words, &key)), "birch");
  HashSetDispose(&words);
}

int OutOfRange(const void *elemAddr, int numBuckets) {
  // Key 0 gives numBuckets, one past the last bucket, and any other key gives -1, so both ends of
  // the range check are exercised.
  return *static_cast<const int *>(elemAddr) == 0 ? numBuckets : -1;
}
int CompareInts(const void *a, const void *b) {
  return *static_cast<const int *>(a) - *static_cast<const int *>(b);
}

TEST(HashSetDeathTest, BrokenPreconditionsNameTheirCondition) {
  hashset h;
  EXPECT_DEATH(HashSetNew(&h, 0, 0, NULL, NULL, NULL), ConditionPattern("elemSize > 0"));
  EXPECT_DEATH(HashSetNew(&h, 4, 0, NULL, NULL, NULL), ConditionPattern("numBuckets > 0"));
  // The patterns spell NULL as ((void *)0), the form in which the condition appears in the report.
  EXPECT_DEATH(HashSetNew(&h, 4, 1, NULL, NULL, NULL), ConditionPattern("hashfn != ((void *)0)"));
  EXPECT_DEATH(HashSetNew(&h, 4, 1, OutOfRange, NULL, NULL),
               ConditionPattern("comparefn != ((void *)0)"));

  HashSetNew(&h, sizeof(int), 3, OutOfRange, CompareInts, NULL);
  const char *inRange = "(hashCode >= 0) && (hashCode < h->numBuckets)";
  int atNumBuckets = 0;
  int negative = 1;
  EXPECT_DEATH(HashSetEnter(&h, &atNumBuckets), ConditionPattern(inRange));
  EXPECT_DEATH(HashSetEnter(&h, &negative), ConditionPattern(inRange));
  EXPECT_DEATH(HashSetLookup(&h, &atNumBuckets), ConditionPattern(inRange));
  EXPECT_DEATH(HashSetMap(&h, NULL, NULL), ConditionPattern("mapfn != ((void *)0)"));
  HashSetDispose(&h);
}

#if !TARGET_PLATFORM_SOLARIS
TEST(HashSetDeathTest, LinuxReportNamesTheOperation) {
  hashset h;
  HashSetNew(&h, sizeof(int), 3, OutOfRange, CompareInts, NULL);
  int key = 0;
  // The report starts with the program, file, line and function names; this form is checked only
  // where TARGET_PLATFORM_SOLARIS is not set.
  EXPECT_DEATH(HashSetLookup(&h, &key), "^hashset_test: hashset\\.cc:[0-9]+: HashSetLookup: ");
  HashSetDispose(&h);
}
#endif

}  // namespace
