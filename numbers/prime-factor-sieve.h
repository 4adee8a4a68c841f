// The smallest prime factor of every number up to a bound that grows as larger
// numbers are asked about, so that factoring a number takes one step per factor.
#ifndef NUMBERS_PRIME_FACTOR_SIEVE_H_
#define NUMBERS_PRIME_FACTOR_SIEVE_H_

#include <vector>

// Numbers up to this are answered from the sieve (4 MiB of it at most); larger ones
// are factored by trial division until what is left of them falls within it.
inline constexpr int kLargestSieved = 1 << 20;

class PrimeFactorSieve {
 public:
  // A sieve that grows up to `largestSieved` and no further.
  explicit PrimeFactorSieve(int largestSieved = kLargestSieved);

  // True when n is prime; false for every n <= 1.
  bool isPrime(int n);

  // The sum of the prime factors of n with repetition (12 gives 2 + 2 + 3); 0 for
  // n <= 1.
  int sumOfPrimeFactors(int n);

 private:
  // Sieves at least up to n, or up to largestSieved_ when n is beyond it; each
  // growth at least doubles the bound, so growing costs little in all.
  void growTo(int n);

  // The bound the sieve has reached: numbers above it are not in smallestFactor_.
  int sieved() const { return static_cast<int>(smallestFactor_.size()) - 1; }

  int largestSieved_;
  std::vector<int> smallestFactor_;  // of each index from 2 on
};

#endif  // NUMBERS_PRIME_FACTOR_SIEVE_H_
