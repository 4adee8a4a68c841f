// What castlist prints for one performer: the films, then everyone who
// worked with them, long lists shortened to their first and last entries.
#ifndef MOVIES_RECORDS_PERFORMER_LISTING_H_
#define MOVIES_RECORDS_PERFORMER_LISTING_H_

#include <stddef.h>

#include <functional>
#include <ostream>
#include <string>

#include "movies/records/movie-records.h"

inline constexpr size_t kNumFilmsToPrint = 10;
inline constexpr size_t kNumCostarsToPrint = 10;

// Writes the answer to the query `player` to `out`: the apology, or the film
// list and the co-star list, calling `pause` after each list. Lists and counts go
// through the records by offset: a performer with thousands of films costs a
// walk over their casts, and only printed entries are decoded.
void listAllMoviesAndCostars(const std::string &player, const MovieRecords &records,
                             std::ostream &out, const std::function<void()> &pause);

#endif  // MOVIES_RECORDS_PERFORMER_LISTING_H_
