// The literal definitions behind sumpairs: every candidate divisor tested for
// primality by trial division. Far too slow for the program; kept as the yardstick
// that the sieve is tested and timed against.
#ifndef NUMBERS_PLAIN_RUTH_AARON_H_
#define NUMBERS_PLAIN_RUTH_AARON_H_

namespace plain {

// True when sumOfPrimeFactors(n) equals sumOfPrimeFactors(n + 1).
bool isRuthAaronNumber(int n);

// The sum of the prime factors of n with repetition; 0 for n <= 1.
int sumOfPrimeFactors(int n);

// True when n is prime; false for every n <= 1.
bool isPrime(int n);

}  // namespace plain

#endif  // NUMBERS_PLAIN_RUTH_AARON_H_
