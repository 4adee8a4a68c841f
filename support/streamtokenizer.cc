#include "support/streamtokenizer.h"

#include <stdint.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>

#include "support/assertion.h"

namespace {

// A set's membership as a table: testing each character with strchr walked the
// whole set per character, which made the tokenizer the news tool's bottleneck.
struct CharacterSet {
  uint64_t words[4];

  bool Contains(int ch) const {
    unsigned char c = static_cast<unsigned char>(ch);
    return (words[c / 64] >> (c % 64)) & 1;
  }
};

void FillCharacterSet(const char *text, CharacterSet *set) {
  *set = {{1, 0, 0, 0}};  // the terminator belongs to every set
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; p++) {
    set->words[*p / 64] |= uint64_t{1} << (*p % 64);
  }
}

const size_t kMaxRecentSetLength = 63;

// Making a table costs more than reading a short token, so each thread keeps
// the table of the last set it used, with a copy of the set's text that tells
// when a call brings another set (or the same buffer changed). A longer set's
// table is made in `scratch` at every call.
const CharacterSet &CharacterSetOf(const char *text, CharacterSet *scratch) {
  thread_local CharacterSet recent = {{1, 0, 0, 0}};
  thread_local char recentText[kMaxRecentSetLength + 1] = "";
  if (strcmp(text, recentText) == 0) return recent;
  if (strlen(text) > kMaxRecentSetLength) {
    FillCharacterSet(text, scratch);
    return *scratch;
  }
  strcpy(recentText, text);
  FillCharacterSet(text, &recent);
  return recent;
}

// Holds the stream's lock for one operation, so that each character is read
// without taking the lock again; a stream whose owner has taken charge of its
// locking (FSETLOCKING_BYCALLER) is read as it stands.
class StreamLock {
 public:
  explicit StreamLock(FILE *stream)
      : stream_(stream),
        locking_(__fsetlocking(stream, FSETLOCKING_QUERY) != FSETLOCKING_BYCALLER) {
    if (locking_) flockfile(stream_);
  }
  ~StreamLock() {
    if (locking_) funlockfile(stream_);
  }
  StreamLock(const StreamLock &) = delete;
  StreamLock &operator=(const StreamLock &) = delete;

 private:
  FILE *stream_;
  bool locking_;
};

bool HaveReasonToStop(const CharacterSet &set, int ch, bool skipping) {
  return set.Contains(ch) != skipping;
}

// The caller holds the stream's lock.
int STSkipHelper(streamtokenizer *st, const CharacterSet &set, bool skipping) {
  int ch;
  while ((ch = getc_unlocked(st->infile)) != EOF) {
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
  CharacterSet scratch;
  const CharacterSet &set = CharacterSetOf(delimiters, &scratch);
  StreamLock lock(st->infile);
  if (st->discardDelimiters) STSkipHelper(st, set, true);
  int ch = getc_unlocked(st->infile);
  if (ch == EOF) return false;
  buffer[0] = static_cast<char>(ch);
  int length = 1;
  if (!set.Contains(ch)) {
    while (length < bufferLength - 1 && (ch = getc_unlocked(st->infile)) != EOF) {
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
  StreamLock lock(st->infile);
  CharacterSet scratch;
  return STSkipHelper(st, CharacterSetOf(skipUntilSet, &scratch), false);
}

int STSkipOver(streamtokenizer *st, const char *skipSet) {
  StreamLock lock(st->infile);
  CharacterSet scratch;
  return STSkipHelper(st, CharacterSetOf(skipSet, &scratch), true);
}
