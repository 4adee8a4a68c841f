// The sorted tails of the name index's words, found in time linear in the words'
// length, so that one very long name costs no more than many short ones.
#ifndef MOVIES_CASTDB_WORD_TAILS_H_
#define MOVIES_CASTDB_WORD_TAILS_H_

#include <stdint.h>

#include <string_view>
#include <vector>

// The position in `blob` of every tail of every word (each position that holds
// no NUL), ordered by the tail's text up to its word's NUL as unsigned bytes,
// and equal tails by position. `blob` holds the words back to back, each ending
// in a NUL; `wordStarts` holds where each starts, then the blob's size.
std::vector<uint32_t> sortedWordTails(std::string_view blob,
                                      const std::vector<uint32_t> &wordStarts);

#endif  // MOVIES_CASTDB_WORD_TAILS_H_
