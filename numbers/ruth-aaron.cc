/*
 * Answers each question from one function-local PrimeFactorSieve, built on first use, whose table
 * grown by one call serves later calls.
 */
#include "numbers/ruth-aaron.h"

#include "numbers/prime-factor-sieve.h"

static PrimeFactorSieve &sharedSieve() {
  static PrimeFactorSieve sieve;
  return sieve;
}

bool isRuthAaronNumber(int n) { return sumOfPrimeFactors(n) == sumOfPrimeFactors(n + 1); }

int sumOfPrimeFactors(int n) { return sharedSieve().sumOfPrimeFactors(n); }

bool isPrime(int n) { return sharedSieve().isPrime(n); }
