// How many columns of a terminal a text takes, so that lines of any script wrap
// where the eye sees them full.
#ifndef GRAMMAR_TERMINAL_COLUMNS_H_
#define GRAMMAR_TERMINAL_COLUMNS_H_

#include <stddef.h>

#include <string>

// The columns `text`, in UTF-8, takes on a terminal: two for each East Asian wide or
// full-width character, none for a combining mark, one for every other character
// and for each stretch of bytes that is not UTF-8, as a terminal shows one sign for
// it. An ASCII text takes as many columns as it has bytes.
size_t terminalColumns(const std::string &text);

#endif  // GRAMMAR_TERMINAL_COLUMNS_H_
