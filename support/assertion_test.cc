/*
 * Checks that ASSERT passes silently on a true condition, and that death tests see the exact
 * report for the build's platform, covering a null comparison, parenthesized spacing and NULL
 * inside a longer name.
 */
#include "support/assertion.h"

#include <stddef.h>

#include "gtest/gtest.h"

namespace {

void VectorNew(const void *elems) { ASSERT(elems != NULL); }

void CheckRange(int startIndex, int logicalLength) {
  ASSERT((startIndex >= 0) && (startIndex <= logicalLength));
}

void CheckName(const char *NULL_NAME) { ASSERT(NULL_NAME != NULL); }

TEST(AssertionTest, PassingConditionDoesNothing) {
  // x only supplies a non-null address, and startIndex 0 satisfies both 0 >= 0 and 0 <= 0.
  int x = 0;
  VectorNew(&x);
  CheckRange(0, 0);
}

#if TARGET_PLATFORM_SOLARIS

TEST(AssertionDeathTest, SolarisReportSpellsNullAndOmitsFunction) {
  EXPECT_DEATH(VectorNew(NULL),
               "^Assertion failed: elems != NULL, file assertion_test\\.cc, line [0-9]+\n$");
}

TEST(AssertionDeathTest, SolarisReportKeepsConditionSpacing) {
  // -1 fails startIndex >= 0, and the Solaris pattern has no function name.
  EXPECT_DEATH(CheckRange(-1, 3),
               "^Assertion failed: \\(startIndex >= 0\\) && \\(startIndex <= logicalLength\\), "
               "file assertion_test\\.cc, line [0-9]+\n$");
}

TEST(AssertionDeathTest, SolarisReportKeepsNullAsWritten) {
  EXPECT_DEATH(CheckName(NULL), "^Assertion failed: NULL_NAME != NULL, file ");
}

#else

TEST(AssertionDeathTest, LinuxReportNamesProgramFileLineAndFunction) {
  // The pattern holds only when the test program's short name is platform_test.
  EXPECT_DEATH(VectorNew(NULL),
               "^platform_test: assertion_test\\.cc:[0-9]+: VectorNew: "
               "Assertion `elems != \\(\\(void \\*\\)0\\)' failed\\.\n$");
}

TEST(AssertionDeathTest, LinuxReportKeepsConditionSpacing) {
  EXPECT_DEATH(CheckRange(4, 3),
               "^platform_test: assertion_test\\.cc:[0-9]+: CheckRange: Assertion "
               "`\\(startIndex >= 0\\) && \\(startIndex <= logicalLength\\)' failed\\.\n$");
}

TEST(AssertionDeathTest, LinuxReportExpandsOnlyTheWordNull) {
  // Without a leading ^, only the end of the report is matched.
  EXPECT_DEATH(CheckName(NULL), "Assertion `NULL_NAME != \\(\\(void \\*\\)0\\)' failed\\.\n$");
}

#endif

}  // namespace
