#include "numbers/ruth-aaron.h"

#include <random>

#include "gtest/gtest.h"
#include "numbers/plain-ruth-aaron.h"
#include "numbers/prime-factor-sieve.h"

namespace {

const int kCompared = 100000;

TEST(IsPrimeTest, SmallSquareAndLargeValues) {
  struct Case {
    int n;
    bool prime;
  } cases[] = {{-7, false},
               {0, false},
               {1, false},
               {2, true},
               {3, true},
               {4, false},
               {9, false},
               {25, false},
               {29, true},
               {49, false},
               {97, true},
               {7919, true},
               {7921, false} /* 89 * 89 */,
               {2147483647, true},
               {2147483646, false},
               {2147117569, false} /* 46337 * 46337, beyond the sieve */};
  for (const Case &c : cases) EXPECT_EQ(isPrime(c.n), c.prime) << c.n;
}

TEST(SumOfPrimeFactorsTest, CountsRepeatedFactors) {
  struct Case {
    int n;
    int sum;
  } cases[] = {{-5, 0},
               {0, 0},
               {1, 0},
               {2, 2},
               {13, 13},
               {8, 6},
               {9, 6},
               {12, 7},
               {15, 8},
               {16, 8},
               {17080, 79},
               {17081, 79},
               {1048576, 40},        // 2 to the 20th, the largest number sieved
               {2097166, 1048585},   // 2 * 1048583: a prime just beyond the sieve
               {2147117569, 92674},  // 46337 * 46337
               {2147483646, 539},    // 2 * 3 * 3 * 7 * 11 * 31 * 151 * 331
               {2147483647, 2147483647}};
  for (const Case &c : cases) EXPECT_EQ(sumOfPrimeFactors(c.n), c.sum) << c.n;
}

TEST(IsRuthAaronNumberTest, PairsNeedRepeatedFactorsToMatch) {
  EXPECT_TRUE(isRuthAaronNumber(5));
  EXPECT_TRUE(isRuthAaronNumber(8));
  EXPECT_TRUE(isRuthAaronNumber(17080));
  EXPECT_FALSE(isRuthAaronNumber(6));
  EXPECT_FALSE(isRuthAaronNumber(1));
}

// The plain sum tries every number up to the largest prime factor, so it is
// compared on every number up to 3,000 and a seeded sample beyond, each asked of
// the shared sieve and of fresh sieves grown in a random order, one of them too
// small to hold the numbers, which it factors by trial division.
TEST(PrimeFactorSieveTest, AgreesWithThePlainDefinitions) {
  std::mt19937 random(34);
  std::vector<int> numbers;
  for (int n = -2; n <= kCompared; n++) numbers.push_back(n);
  std::shuffle(numbers.begin(), numbers.end(), random);
  PrimeFactorSieve grown;
  PrimeFactorSieve small(1000);
  for (int n : numbers) {
    bool prime = plain::isPrime(n);
    ASSERT_EQ(isPrime(n), prime) << n;
    ASSERT_EQ(grown.isPrime(n), prime) << n;
    ASSERT_EQ(small.isPrime(n), prime) << n;
    if (n > 3000 && random() % 100 != 0) continue;
    int sum = plain::sumOfPrimeFactors(n);
    ASSERT_EQ(sumOfPrimeFactors(n), sum) << n;
    ASSERT_EQ(grown.sumOfPrimeFactors(n), sum) << n;
    ASSERT_EQ(small.sumOfPrimeFactors(n), sum) << n;
  }
}

TEST(PrimeFactorSieveTest, FindsThePairsThePlainDefinitionFinds) {
  for (int n = 1; n <= 3000; n++) ASSERT_EQ(isRuthAaronNumber(n), plain::isRuthAaronNumber(n)) << n;
}

}  // namespace
