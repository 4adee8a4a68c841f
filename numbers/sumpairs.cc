// sumpairs: lists the first pairs of consecutive integers whose prime factors,
// counted with repetition, add up to the same sum.
#include <stdio.h>

#include "numbers/ruth-aaron.h"
#include "support/process-hygiene.h"

static const int kPairsToList = 25;

static void printHeading() {
  printf("This program lists out the first %d Ruth-Aaron number pairs.\n", kPairsToList);
  printf("Here they are:\n");
  printf("-------------\n");
}

int main() {
  guardStandardStreams("sumpairs");
  printHeading();
  int numFound = 0;
  for (int numToConsider = 1; numFound < kPairsToList; numToConsider++) {
    if (isRuthAaronNumber(numToConsider)) {
      numFound++;
      printf("  %2d.) %d and %d\n", numFound, numToConsider, numToConsider + 1);
    }
  }
  return 0;
}
