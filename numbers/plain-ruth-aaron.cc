/*
 * Sums prime factors by walking divisors up from 2, each tested for primality by trial division.
 */
#include "numbers/plain-ruth-aaron.h"

#include <math.h>

namespace plain {

bool isRuthAaronNumber(int n) { return sumOfPrimeFactors(n) == sumOfPrimeFactors(n + 1); }

int sumOfPrimeFactors(int n) {
  int sum = 0;
  int divisor = 2;
  while (n > 1) {
    // The divisor only advances once it stops dividing, so 8 adds 2 three times, giving 6.
    if (isPrime(divisor) && n % divisor == 0) {
      sum += divisor;
      n /= divisor;
    } else {
      divisor++;
    }
  }
  return sum;
}

bool isPrime(int n) {
  if (n <= 1) return false;
  if (n == 2) return true;
  for (int divisor = 2; divisor <= sqrt(static_cast<double>(n)); divisor++) {
    if (n % divisor == 0) return false;
  }
  return true;
}

}  // namespace plain
