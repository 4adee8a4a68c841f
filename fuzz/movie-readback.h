// The property of every reader that feeds castdb's writer: what it accepted, once
// written as data files, reads back exactly through the programs' database.
#ifndef FUZZ_MOVIE_READBACK_H_
#define FUZZ_MOVIE_READBACK_H_

#include "movies/castdb/movie-credits.h"

// Writes `credits` into the scratch folder in both byte orders and checks that the
// checker finds both sound with as many performers and films, and that getCredits
// and getCast give back every performer's films and every film's cast in the order
// given. A mismatch is a fault.
void checkReadsBack(const MovieCredits &credits);

#endif  // FUZZ_MOVIE_READBACK_H_
