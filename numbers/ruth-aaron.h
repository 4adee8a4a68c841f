// Arithmetic behind sumpairs: consecutive integers whose prime factors, counted
// with repetition, have equal sums. Answered from one sieve shared by the process,
// so not to be called from two threads at once.
#ifndef NUMBERS_RUTH_AARON_H_
#define NUMBERS_RUTH_AARON_H_

// True when sumOfPrimeFactors(n) equals sumOfPrimeFactors(n + 1).
bool isRuthAaronNumber(int n);

// The sum of the prime factors of n with repetition (12 gives 2 + 2 + 3); 0 for n <= 1.
int sumOfPrimeFactors(int n);

// True when n is prime; false for every n <= 1.
bool isPrime(int n);

#endif  // NUMBERS_RUTH_AARON_H_
