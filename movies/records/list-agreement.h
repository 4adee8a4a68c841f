// Whether two movie data files can be searched from both ends: every lookup
// finds the record it names, and every link between a performer and a film is
// listed on both sides. One pass over both files, in two threads.
#ifndef MOVIES_RECORDS_LIST_AGREEMENT_H_
#define MOVIES_RECORDS_LIST_AGREEMENT_H_

#include "movies/records/movie-data-format.h"

// True when each table entry is an aligned record lying inside its file, every
// list entry is aligned, the keys rise strictly through each table (names;
// titles, then years), and the (performer, film) pairs of the performers'
// credit lists are, counted with repeats, those of the films' cast lists. The pairs are told by a
// count and a product keyed afresh for each call: lists that differ, with n pairs on each side,
// pass with a chance below n / (2^61 - 1) (derived in list-agreement.cc), however the files are
// laid out. False on any doubt; reads both files, in this build's byte order, whole and reports
// nothing.
bool listsAgree(const DataBytes &actors, const DataBytes &movies);

#endif  // MOVIES_RECORDS_LIST_AGREEMENT_H_
