#include "numbers/ruth-aaron.h"

#include "gtest/gtest.h"

namespace {

TEST(IsPrimeTest, SmallAndSquareValues) {
  struct Case {
    int n;
    bool prime;
  } cases[] = {{-7, false}, {0, false},   {1, false},   {2, true},  {3, true},
               {4, false},  {9, false},   {25, false},  {29, true}, {49, false},
               {97, true},  {7919, true}, {7921, false} /* 89 * 89 */};
  for (const Case &c : cases) EXPECT_EQ(isPrime(c.n), c.prime) << c.n;
}

TEST(SumOfPrimeFactorsTest, CountsRepeatedFactors) {
  struct Case {
    int n;
    int sum;
  } cases[] = {{-5, 0}, {0, 0},  {1, 0},  {2, 2},  {13, 13},    {8, 6},
               {9, 6},  {12, 7}, {15, 8}, {16, 8}, {17080, 79}, {17081, 79}};
  for (const Case &c : cases) EXPECT_EQ(sumOfPrimeFactors(c.n), c.sum) << c.n;
}

TEST(IsRuthAaronNumberTest, PairsNeedRepeatedFactorsToMatch) {
  EXPECT_TRUE(isRuthAaronNumber(5));
  EXPECT_TRUE(isRuthAaronNumber(8));
  EXPECT_FALSE(isRuthAaronNumber(6));
  EXPECT_FALSE(isRuthAaronNumber(1));
}

}  // namespace
