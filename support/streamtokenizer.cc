#include "support/streamtokenizer.h"

#include <stdlib.h>
#include <string.h>

#include "support/assertion.h"

namespace {

// A set's membership as a table, made once per operation: testing each
// character with strchr walked the whole set per character, which made the
// tokenizer the news tool's bottleneck.
class CharacterSet {
 public:
  explicit CharacterSet(const char *set) {
    memset(members_, 0, sizeof members_);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(set); *p != '\0'; p++) {
      members_[*p] = true;
    }
    members_[0] = true;  // the terminator belongs to every set
  }

  bool Contains(int ch) const { return members_[static_cast<unsigned char>(ch)]; }

 private:
  bool members_[256];
};

bool HaveReasonToStop(const CharacterSet &set, int ch, bool skipping) {
  return set.Contains(ch) != skipping;
}

int STSkipHelper(streamtokenizer *st, const CharacterSet &set, bool skipping) {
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
  const CharacterSet set(delimiters);
  if (st->discardDelimiters) STSkipHelper(st, set, true);
  int ch = getc(st->infile);
  if (ch == EOF) return false;
  buffer[0] = static_cast<char>(ch);
  int length = 1;
  if (!set.Contains(ch)) {
    while (length < bufferLength - 1 && (ch = getc(st->infile)) != EOF) {
      if (set.Contains(ch)) {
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
  return STSkipHelper(st, CharacterSet(skipUntilSet), false);
}

int STSkipOver(streamtokenizer *st, const char *skipSet) {
  return STSkipHelper(st, CharacterSet(skipSet), true);
}
