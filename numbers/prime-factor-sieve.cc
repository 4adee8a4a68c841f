/*
 * Sieves smallest prime factors into a table that is rebuilt whole whenever a larger number is
 * asked about, then factors a number by dividing out each table entry in turn.
 */
#include "numbers/prime-factor-sieve.h"

#include <algorithm>

PrimeFactorSieve::PrimeFactorSieve(int largestSieved)
    : largestSieved_(std::max(largestSieved, 1)), smallestFactor_(2, 0) {}

void PrimeFactorSieve::growTo(int n) {
  if (n <= sieved() || sieved() == largestSieved_) return;
  long long doubled = 2LL * sieved();
  int bound =
      static_cast<int>(std::min<long long>(largestSieved_, std::max<long long>(n, doubled)));
  smallestFactor_.assign(static_cast<size_t>(bound) + 1, 0);
  for (int i = 2; i <= bound; i++) {
    if (smallestFactor_[i] != 0) continue;
    smallestFactor_[i] = i;
    // Starting at i * i, in long long, skips multiples already marked by smaller primes and cannot
    // overflow.
    for (long long multiple = 1LL * i * i; multiple <= bound; multiple += i) {
      if (smallestFactor_[multiple] == 0) smallestFactor_[multiple] = i;
    }
  }
}

bool PrimeFactorSieve::isPrime(int n) {
  if (n <= 1) return false;
  growTo(n);
  if (n <= sieved()) return smallestFactor_[n] == n;
  for (int divisor = 2; 1LL * divisor * divisor <= n; divisor++) {
    if (n % divisor == 0) return false;
  }
  return true;
}

int PrimeFactorSieve::sumOfPrimeFactors(int n) {
  if (n <= 1) return 0;
  growTo(n);
  int sum = 0;
  // Beyond the sieve, divide out small factors until the rest is sieved or prime.
  for (int divisor = 2; n > sieved() && 1LL * divisor * divisor <= n; divisor++) {
    while (n % divisor == 0) {
      sum += divisor;
      n /= divisor;
    }
  }
  // A remainder above the sieve with no divisor up to its root is prime, so 2097166 leaves
  // 1048583.
  if (n > sieved()) return sum + n;
  for (; n > 1; n /= smallestFactor_[n]) sum += smallestFactor_[n];
  return sum;
}
