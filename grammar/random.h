// Uniform random integers over the C library's process-wide generator.
#ifndef GRAMMAR_RANDOM_H_
#define GRAMMAR_RANDOM_H_

class RandomGenerator {
 public:
  // Seeds the process-wide generator with the current time in whole seconds, so
  // two runs started within the same second draw the same numbers.
  RandomGenerator();

  // Seeds it with `seed` instead, so that tests can repeat a run of draws. Seeding
  // restarts the one sequence that every generator draws from.
  explicit RandomGenerator(unsigned int seed);

  // The run's single generator, created and seeded from the clock on first use.
  static const RandomGenerator &forThisRun();

  // A number in [low, high], each equally likely. Asserts low <= high.
  int getRandomInteger(int low, int high) const;
};

#endif  // GRAMMAR_RANDOM_H_
