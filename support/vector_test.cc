/*
 * Exercises the vector through its public calls and through direct reads of allocatedLength and
 * allocationChunk. Most tests use one-byte char elements so that contents read as short strings.
 * Clean-up functions append each element they see to the global gFreed, which the fixture clears
 * before each test, so tests can check both which elements were cleaned up and in what order.
 * Table-driven tests build a fresh vector for each case and dispose of it at the end. Death tests
 * check that each broken precondition stops the program with a report naming its condition.
 */
#include "support/vector.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "gtest/gtest.h"
#include "support/assertion_testing.h"

namespace {

// Orders by the byte values of the first characters; the difference of two chars always fits in an
// int.
int CompareChars(const void *a, const void *b) {
  return *static_cast<const char *>(a) - *static_cast<const char *>(b);
}

// Records every element handed to the clean-up function, in order.
std::string gFreed;
void RecordFreed(void *elemAddr) { gFreed += *static_cast<char *>(elemAddr); }

// Elements owning heap text, so the leak checker sees a missed clean-up.
void FreeText(void *elemAddr) { free(*static_cast<char **>(elemAddr)); }

// Rebuilds the contents as a string, one char per element, so expectations can be written as
// literals.
std::string Contents(const vector *v) {
  std::string text;
  for (int i = 0; i < VectorLength(v); i++) text += *static_cast<char *>(VectorNth(v, i));
  return text;
}

// Appends each character through its address inside chars, which works because these vectors use
// elemSize 1; the terminating NUL is not appended.
void AppendAll(vector *v, const char *chars) {
  for (const char *c = chars; *c != '\0'; c++) VectorAppend(v, c);
}

class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override { gFreed.clear(); }
};

TEST_F(VectorTest, GrowsByTheInitialAllocation) {
  struct Case {
    int initialAllocation;
    int appends;
    int allocated;
  } cases[] = {
      {0, 0, 4}, {0, 4, 4}, {0, 5, 8}, {0, 9, 12}, {2, 2, 2},
      {2, 3, 4}, {2, 5, 6}, {2, 7, 8}, {1, 3, 3},
  };
  for (const Case &c : cases) {
    vector v;
    // Worked case {0, 5, 8}: 0 becomes a chunk of 4, and the fifth append finds all 4 slots used
    // and grows the block to 8. With a chunk of 1, three appends grow the block from 1 to 2 to 3.
    VectorNew(&v, sizeof(int), NULL, c.initialAllocation);
    for (int i = 0; i < c.appends; i++) VectorAppend(&v, &i);
    EXPECT_EQ(v.allocatedLength, c.allocated) << c.initialAllocation << " " << c.appends;
    EXPECT_EQ(v.allocationChunk, c.initialAllocation == 0 ? 4 : c.initialAllocation);
    ASSERT_EQ(VectorLength(&v), c.appends);
    for (int i = 0; i < c.appends; i++) EXPECT_EQ(*static_cast<int *>(VectorNth(&v, i)), i);
    VectorDispose(&v);
  }
}

TEST_F(VectorTest, InsertShiftsTheTail) {
  struct Case {
    int position;
    const char *expected;
  } cases[] = {{0, "xabc"}, {1, "axbc"}, {3, "abcx"}};
  for (const Case &c : cases) {
    vector v;
    // A capacity of 3 means the insertion into "abc" must first grow the block.
    VectorNew(&v, 1, NULL, 3);
    AppendAll(&v, "abc");
    // Only the first byte of the literal is copied, since elemSize is 1.
    VectorInsert(&v, "x", c.position);
    EXPECT_EQ(Contents(&v), c.expected) << c.position;
    VectorDispose(&v);
  }
}

TEST_F(VectorTest, DeleteCleansUpAndClosesTheGap) {
  struct Case {
    int position;
    const char *left;
  } cases[] = {{0, "bc"}, {1, "ac"}, {2, "ab"}};
  for (const Case &c : cases) {
    // Cleared for each case, since SetUp runs only once for the whole table.
    gFreed.clear();
    vector v;
    VectorNew(&v, 1, RecordFreed, 0);
    AppendAll(&v, "abc");
    VectorDelete(&v, c.position);
    EXPECT_EQ(gFreed, std::string(1, "abc"[c.position]));
    EXPECT_EQ(Contents(&v), c.left);
    // Deleting never shrinks the storage, so the default 4 slots remain.
    EXPECT_EQ(v.allocatedLength, 4);
    VectorDispose(&v);
  }
}

// The clean-up sees the old element still in its slot.
char gSeenInSlot;
// A clean-up function receives only the element's address, so it reaches the vector it inspects
// through this global.
vector *gWatched;
void RecordSlotContent(void *elemAddr) {
  gSeenInSlot = *static_cast<char *>(VectorNth(gWatched, 1));
  RecordFreed(elemAddr);
}

TEST_F(VectorTest, ReplaceCleansUpTheOldElementFirst) {
  vector v;
  gWatched = &v;
  VectorNew(&v, 1, RecordSlotContent, 0);
  AppendAll(&v, "abc");
  VectorReplace(&v, "y", 1);
  EXPECT_EQ(gFreed, "b");
  EXPECT_EQ(gSeenInSlot, 'b');
  EXPECT_EQ(Contents(&v), "ayc");
  VectorDispose(&v);
  // Disposal cleans up the remaining a, y and c, after the b already freed by the replacement.
  EXPECT_EQ(gFreed, "bayc");
}

TEST_F(VectorTest, DisposeCleansUpEachElementInOrderOnce) {
  vector v;
  // A chunk of 2, so the four appends make the block grow once before disposal.
  VectorNew(&v, 1, RecordFreed, 2);
  AppendAll(&v, "dcba");
  VectorDispose(&v);
  EXPECT_EQ(gFreed, "dcba");

  // The same struct is reused after disposal; disposing an empty vector calls the clean-up zero
  // times, which leaves gFreed unchanged.
  VectorNew(&v, 1, RecordFreed, 0);
  VectorDispose(&v);
  EXPECT_EQ(gFreed, "dcba");
}

TEST_F(VectorTest, OwnedTextsAreReleasedOnReplaceDeleteAndDispose) {
  vector v;
  VectorNew(&v, sizeof(char *), FreeText, 0);
  for (const char *word : {"one", "two", "three"}) {
    char *copy = strdup(word);
    VectorAppend(&v, &copy);
  }
  char *replacement = strdup("four");
  // Replacement frees "one" before copying in the new pointer, and the deletion below frees "two";
  // disposal then frees "four" and "three".
  VectorReplace(&v, &replacement, 0);
  VectorDelete(&v, 1);
  EXPECT_STREQ(*static_cast<char **>(VectorNth(&v, 0)), "four");
  EXPECT_STREQ(*static_cast<char **>(VectorNth(&v, 1)), "three");
  VectorDispose(&v);
}

void RecordVisit(void *elemAddr, void *auxData) {
  *static_cast<std::string *>(auxData) += *static_cast<char *>(elemAddr);
}

TEST_F(VectorTest, MapVisitsInOrderWithTheSameAuxData) {
  vector v;
  VectorNew(&v, 1, NULL, 0);
  AppendAll(&v, "zyx");
  std::string visited;
  VectorMap(&v, RecordVisit, &visited);
  EXPECT_EQ(visited, "zyx");
  VectorDispose(&v);
}

TEST_F(VectorTest, SortOrdersByTheClientComparison) {
  vector v;
  VectorNew(&v, 1, NULL, 0);
  AppendAll(&v, "dbeac");
  VectorSort(&v, CompareChars);
  EXPECT_EQ(Contents(&v), "abcde");
  VectorDispose(&v);
}

// Counts calls, so a test can show that no comparison happened.
int gComparisons;
int CountingCompare(const void *key, const void *elem) {
  gComparisons++;
  return CompareChars(key, elem);
}

TEST_F(VectorTest, SearchFindsAtOrAfterTheStart) {
  struct Case {
    const char *elems;
    char key;
    int startIndex;
    bool isSorted;
    int found;
  } cases[] = {
      {"abab", 'a', 0, false, 0},   {"abab", 'a', 2, false, 2},    {"abab", 'a', 3, false, -1},
      {"abab", 'b', 1, false, 1},   {"abab", 'c', 0, false, -1},   {"abcdefg", 'f', 0, true, 5},
      {"abcdefg", 'a', 0, true, 0}, {"abcdefg", 'c', 3, true, -1}, {"abcdefg", 'h', 0, true, -1},
      {"acegi", 'd', 0, true, -1},
  };
  // The case {"abcdefg", 'c', 3, true, -1} binary searches only "defg", so a match before
  // startIndex is not found. The case {"acegi", 'd'} misses between two elements.
  for (const Case &c : cases) {
    vector v;
    VectorNew(&v, 1, NULL, 0);
    AppendAll(&v, c.elems);
    EXPECT_EQ(VectorSearch(&v, &c.key, CompareChars, c.startIndex, c.isSorted), c.found)
        << c.elems << " " << c.key << " " << c.startIndex;
    VectorDispose(&v);
  }
}

TEST_F(VectorTest, SearchOfNothingComparesNothing) {
  vector v;
  VectorNew(&v, 1, NULL, 0);
  gComparisons = 0;
  EXPECT_EQ(VectorSearch(&v, "a", CountingCompare, 0, false), kNotFound);
  EXPECT_EQ(VectorSearch(&v, "a", CountingCompare, 0, true), kNotFound);
  AppendAll(&v, "ab");
  // A startIndex equal to the length is allowed and searches zero elements.
  EXPECT_EQ(VectorSearch(&v, "a", CountingCompare, 2, false), kNotFound);
  EXPECT_EQ(VectorSearch(&v, "a", CountingCompare, 2, true), kNotFound);
  EXPECT_EQ(gComparisons, 0);
  VectorDispose(&v);
}

struct KeyFirst {
  char key;
  char seen;
};
// The key is marked 'k' and the elements 'e', so swapped arguments fail the expectation in both
// the linear and the binary search.
int CompareKeyWithElement(const void *key, const void *elem) {
  const KeyFirst *k = static_cast<const KeyFirst *>(key);
  const KeyFirst *e = static_cast<const KeyFirst *>(elem);
  EXPECT_EQ(k->seen, 'k') << "the key must come first";
  return k->key - e->key;
}

TEST_F(VectorTest, SearchPassesTheKeyFirst) {
  vector v;
  VectorNew(&v, sizeof(KeyFirst), NULL, 0);
  KeyFirst elems[] = {{'a', 'e'}, {'b', 'e'}, {'c', 'e'}};
  for (const KeyFirst &e : elems) VectorAppend(&v, &e);
  KeyFirst key = {'c', 'k'};
  EXPECT_EQ(VectorSearch(&v, &key, CompareKeyWithElement, 0, false), 2);
  EXPECT_EQ(VectorSearch(&v, &key, CompareKeyWithElement, 0, true), 2);
  VectorDispose(&v);
}

using VectorDeathTest = VectorTest;

// Each death statement runs in a child process, so v still holds "abc" in the test process and
// must be disposed. The expected conditions spell NULL as ((void *)0).
TEST_F(VectorDeathTest, BrokenPreconditionsNameTheirCondition) {
  vector v;
  VectorNew(&v, 1, NULL, 0);
  AppendAll(&v, "abc");
  EXPECT_DEATH(VectorNew(&v, 0, NULL, 0), ConditionPattern("elemSize > 0"));
  EXPECT_DEATH(VectorNew(&v, 0, NULL, -1), ConditionPattern("elemSize > 0"));
  EXPECT_DEATH(VectorNew(&v, 1, NULL, -1), ConditionPattern("initialAllocation >= 0"));
  const char *inRange = "(position >= 0) && (position < v->logicalLength)";
  const char *insertRange = "(position >= 0) && (position <= v->logicalLength)";
  EXPECT_DEATH(VectorNth(&v, 3), ConditionPattern(inRange));
  EXPECT_DEATH(VectorNth(&v, -1), ConditionPattern(inRange));
  EXPECT_DEATH(VectorReplace(&v, "x", 3), ConditionPattern(inRange));
  // Given both a NULL address and a bad position, the range check fires first.
  EXPECT_DEATH(VectorReplace(&v, NULL, 3), ConditionPattern(inRange));
  EXPECT_DEATH(VectorReplace(&v, NULL, 0), ConditionPattern("elemAddr != ((void *)0)"));
  EXPECT_DEATH(VectorDelete(&v, 3), ConditionPattern(inRange));
  EXPECT_DEATH(VectorInsert(&v, "x", 4), ConditionPattern(insertRange));
  EXPECT_DEATH(VectorInsert(&v, "x", -1), ConditionPattern(insertRange));
  EXPECT_DEATH(VectorInsert(&v, NULL, 0), ConditionPattern("elemAddr != ((void *)0)"));
  EXPECT_DEATH(VectorAppend(&v, NULL), ConditionPattern("elemAddr != ((void *)0)"));
  EXPECT_DEATH(VectorMap(&v, NULL, NULL), ConditionPattern("mapFn != ((void *)0)"));
  EXPECT_DEATH(VectorSort(&v, NULL), ConditionPattern("compare != ((void *)0)"));
  EXPECT_DEATH(VectorSearch(&v, "a", NULL, 0, false), ConditionPattern("searchFn != ((void *)0)"));
  const char *startRange = "(startIndex >= 0) && (startIndex <= v->logicalLength)";
  EXPECT_DEATH(VectorSearch(&v, "a", CompareChars, 4, false), ConditionPattern(startRange));
  EXPECT_DEATH(VectorSearch(&v, "a", CompareChars, -1, true), ConditionPattern(startRange));
  VectorDispose(&v);
}

#if !TARGET_PLATFORM_SOLARIS
// Matches the whole report, including the failing function's name, which is VectorInsert because
// VectorAppend calls it.
TEST_F(VectorDeathTest, LinuxReportNamesTheOperation) {
  vector v;
  VectorNew(&v, 1, NULL, 0);
  EXPECT_DEATH(VectorAppend(&v, NULL),
               "^vector_test: vector\\.cc:[0-9]+: VectorInsert: Assertion "
               "`elemAddr != \\(\\(void \\*\\)0\\)' failed\\.\n$");
  VectorDispose(&v);
}
#else
TEST_F(VectorDeathTest, SolarisReportNamesFileAndLine) {
  vector v;
  VectorNew(&v, 1, NULL, 0);
  EXPECT_DEATH(VectorNth(&v, 0),
               "^Assertion failed: \\(position >= 0\\) && \\(position < v->logicalLength\\), "
               "file vector\\.cc, line [0-9]+\n$");
  VectorDispose(&v);
}
#endif

}  // namespace
