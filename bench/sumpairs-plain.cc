// The search of sumpairs done by the plain definitions, every candidate divisor
// tested for primality by trial division: the yardstick of sumpairs' time. Prints
// the smaller number of the last pair it finds.
#include <stdio.h>

#include "numbers/plain-ruth-aaron.h"

static const int kPairsToFind = 25;

int main() {
  int found = 0;
  int numToConsider = 0;
  while (found < kPairsToFind) {
    if (plain::isRuthAaronNumber(++numToConsider)) found++;
  }
  printf("%d\n", numToConsider);
  return 0;
}
