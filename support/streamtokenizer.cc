#include "support/streamtokenizer.h"

#include <stdlib.h>
#include <string.h>

#include "support/assertion.h"

namespace {

// strchr finds the terminator too, which makes a zero byte a member of every set.
bool IsMember(const char *set, int ch) { return strchr(set, ch) != NULL; }

bool HaveReasonToStop(const char *set, int ch, bool skipping) {
  return IsMember(set, ch) != skipping;
}

int STSkipHelper(streamtokenizer *st, const char *set, bool skipping) {
  int ch;
  while ((ch = getc(st->infile)) != EOF) {
    if (HaveReasonToStop(set, ch, skipping)) {
      ungetc(ch, st->infile);
      return ch;
    }
  }
  return EOF;
}

}  // namespace

void STNew(streamtokenizer *st, FILE *infile, const char *delimiters, bool discardDelimiters) {
  ASSERT(infile != NULL);
  ASSERT(delimiters != NULL);
  ASSERT(strlen(delimiters) > 0);
  st->infile = infile;
  st->delimiters = strdup(delimiters);
  st->discardDelimiters = discardDelimiters;
}

void STDispose(streamtokenizer *st) { free(st->delimiters); }

bool STNextToken(streamtokenizer *st, char buffer[], int bufferLength) {
  return STNextTokenUsingDifferentDelimiters(st, buffer, bufferLength, st->delimiters);
}

bool STNextTokenUsingDifferentDelimiters(streamtokenizer *st, char buffer[], int bufferLength,
                                         const char *delimiters) {
  ASSERT(buffer != NULL);
  ASSERT(bufferLength >= 2);
  if (st->discardDelimiters) STSkipOver(st, delimiters);
  int ch = getc(st->infile);
  if (ch == EOF) return false;
  buffer[0] = static_cast<char>(ch);
  int length = 1;
  if (!IsMember(delimiters, ch)) {
    while (length < bufferLength - 1 && (ch = getc(st->infile)) != EOF) {
      if (IsMember(delimiters, ch)) {
        ungetc(ch, st->infile);
        break;
      }
      buffer[length++] = static_cast<char>(ch);
    }
  }
  buffer[length] = '\0';
  return true;
}

int STSkipUntil(streamtokenizer *st, const char *skipUntilSet) {
  return STSkipHelper(st, skipUntilSet, false);
}

int STSkipOver(streamtokenizer *st, const char *skipSet) { return STSkipHelper(st, skipSet, true); }
