// The C library's pseudo-random numbers as each build has them: the Linux build's
// rand() draws from 0 to 2147483647, the Solaris build's from 0 to 32767.
#ifndef SUPPORT_PLATFORM_RAND_H_
#define SUPPORT_PLATFORM_RAND_H_

#include "support/platform.h"

// The largest value PlatformRand() returns.
inline constexpr int kPlatformRandMax = kSolarisBuild ? 32767 : 2147483647;

// Seeds the sequence, as srand() does.
void PlatformSrand(unsigned int seed);

// Returns the next value of the sequence, from 0 to kPlatformRandMax.
int PlatformRand();

#endif  // SUPPORT_PLATFORM_RAND_H_
