#include "grammar/random.h"

#include <time.h>

#include "support/assertion.h"
#include "support/platform-rand.h"

RandomGenerator::RandomGenerator() : RandomGenerator(static_cast<unsigned int>(time(NULL))) {}

RandomGenerator::RandomGenerator(unsigned int seed) { PlatformSrand(seed); }

const RandomGenerator &RandomGenerator::forThisRun() {
  static const RandomGenerator generator;
  return generator;
}

int RandomGenerator::getRandomInteger(int low, int high) const {
  ASSERT(low <= high);
  double percent = PlatformRand() / (kPlatformRandMax + 1.0);
  ASSERT(percent >= 0.0 && percent < 1.0);
  // Worked in double and long long so that even the widest range cannot overflow.
  long long offset = static_cast<long long>(percent * (static_cast<double>(high) - low + 1));
  return static_cast<int>(low + offset);
}
