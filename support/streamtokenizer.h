// Reads an open stream one token at a time, a token being a run of characters
// outside a delimiter set. It reads a character at a time and pushes back the
// one character that ends a token or a skip, so the stream always stands at the
// first unconsumed character and callers may mix in reads of their own.
//
// A set is a zero-terminated text; the terminating zero counts as a member of
// every set, so a zero byte read from the stream is always a member.
#ifndef SUPPORT_STREAMTOKENIZER_H_
#define SUPPORT_STREAMTOKENIZER_H_

#include <stdio.h>

// Filled by STNew in storage the caller provides.
typedef struct {
  FILE *infile;            // not owned: never closed here
  char *delimiters;        // own copy of the default delimiter set
  bool discardDelimiters;  // skip delimiters, or return each as a token of its own
} streamtokenizer;

// Makes st read infile with the given non-empty default delimiter set.
void STNew(streamtokenizer *st, FILE *infile, const char *delimiters, bool discardDelimiters);

// Releases the copy of the delimiter set; the stream stays open.
void STDispose(streamtokenizer *st);

// Stores the next token, at most bufferLength - 1 characters, in buffer and
// returns true; returns false at end of input with buffer untouched. A longer
// run is cut and its rest becomes the next token.
bool STNextToken(streamtokenizer *st, char buffer[], int bufferLength);

// STNextToken with delimiters in place of the tokenizer's own set, for this call.
bool STNextTokenUsingDifferentDelimiters(streamtokenizer *st, char buffer[], int bufferLength,
                                         const char *delimiters);

// Consumes characters outside skipUntilSet and returns the first one inside it,
// left unread; -1 at end of input.
int STSkipUntil(streamtokenizer *st, const char *skipUntilSet);

// Consumes characters inside skipSet and returns the first one outside it, left
// unread; -1 at end of input.
int STSkipOver(streamtokenizer *st, const char *skipSet);

#endif  // SUPPORT_STREAMTOKENIZER_H_
