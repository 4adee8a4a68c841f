#include "support/platform-rand.h"

#include <stdlib.h>

#if TARGET_PLATFORM_SOLARIS

// The 15-bit linear congruential generator of the Solaris C library's rand().
static unsigned long gRandState = 1;

void PlatformSrand(unsigned int seed) { gRandState = seed; }

int PlatformRand() {
  gRandState = gRandState * 1103515245UL + 12345UL;
  return static_cast<int>((gRandState / 65536UL) % 32768UL);
}

#else

static_assert(RAND_MAX == 2147483647, "the Linux build expects a 31-bit rand()");

void PlatformSrand(unsigned int seed) { srand(seed); }

int PlatformRand() { return rand(); }

#endif
