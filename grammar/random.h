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

  // The run's single generator, created on first use and seeded then from the
  // clock, or with the seed chosen by seedThisRun.
  static const RandomGenerator &forThisRun();

  // Has the run's generator seeded with `seed` instead of the clock, so that a run
  // can be repeated. Asserts that the generator has not been created yet.
  static void seedThisRun(unsigned int seed);

  // The seed the clock gives now: the current time in whole seconds.
  static unsigned int seedFromClock();

  // A number in [low, high], each equally likely. Asserts low <= high.
  int getRandomInteger(int low, int high) const;
};

#endif  // GRAMMAR_RANDOM_H_
