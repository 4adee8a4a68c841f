// Invented movie databases of any size, for benchmarks: the same seed and sizes
// always give the same credits, on every host.
//
// Shape: most performers have 1 to 3 films and a few have thousands; casts are
// mostly 5 to 40 with a few of hundreds; years run from 1900 to 2025. Nearly
// everyone belongs to one giant connected part; small islands of performers who
// never met anyone outside their one film lie apart from it, and a tail of
// two-person films hangs off the giant part so that some performers are 7 and
// more links away from the rest.
#ifndef MOVIES_CASTDB_SYNTHETIC_CREDITS_H_
#define MOVIES_CASTDB_SYNTHETIC_CREDITS_H_

#include <stdint.h>

#include <string>

#include "movies/castdb/movie-credits.h"

struct SyntheticScale {
  uint32_t performers;
  uint32_t films;
  uint64_t credits;  // a target: a performer drawn twice for one cast counts once
  uint64_t seed;
};

// Fills the empty `credits` with an invented database of `scale`. Returns false
// with `problem` set when the sizes cannot make one: fewer than 100 performers or
// 50 films, too few credits for one a performer and two a film, or too many for
// usual casts of at most 40 and careers of at most 20,000 films.
bool makeSyntheticCredits(const SyntheticScale &scale, MovieCredits *credits, std::string *problem);

#endif  // MOVIES_CASTDB_SYNTHETIC_CREDITS_H_
