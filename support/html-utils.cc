#include "support/html-utils.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

constexpr char kFirstCharacterOfEscapeSequence = '&';
constexpr char kLastCharacterOfEscapeSequence = ';';

struct escapeSequence {
  const char *sequence;
  char ch;
};

constexpr escapeSequence kFullyTextualEscapeSequences[] = {
    {"&lt;", '<'},   {"&gt;", '>'},   {"&amp;", '&'},
    {"&quot;", '"'}, {"&nbsp;", ' '}, {"&apos;", '\''},
};
constexpr int kNumFullyTextualEscapeSequences =
    sizeof(kFullyTextualEscapeSequences) / sizeof(kFullyTextualEscapeSequences[0]);

constexpr char kCommentStart[] = "<!--";
constexpr char kCommentEnd[] = "-->";
constexpr size_t kCommentStartLength = sizeof(kCommentStart) - 1;
constexpr size_t kCommentEndLength = sizeof(kCommentEnd) - 1;

// Elements whose whole content is markup to the reader.
constexpr const char *kTagTypes[] = {"script", "style"};
constexpr int kNumTagTypes = sizeof(kTagTypes) / sizeof(kTagTypes[0]);

constexpr int kTagBufferLength = 8192;
constexpr int kEndTagBufferLength = 1024;

bool EndsWith(const char *text, size_t length, const char *suffix, size_t suffixLength) {
  return length >= suffixLength && strcmp(text + length - suffixLength, suffix) == 0;
}

// Reads the number of "&#xH" or "&#N" at start; the digits may stop short of
// the ';'.
bool ReadNumericEscape(const char *start, unsigned int *code) {
  if (sscanf(start, "&#x%x", code) == 1) return true;
  int decimal;
  if (sscanf(start, "&#%d", &decimal) != 1) return false;
  *code = static_cast<unsigned int>(decimal);
  return true;
}

// Decodes the character at start, adding to *indexp the number of source
// characters it stands for.
char ExtractNextCharacter(const char *start, int *indexp) {
  (*indexp)++;
  if (*start != kFirstCharacterOfEscapeSequence) return *start;
  const char *end = strchr(start, kLastCharacterOfEscapeSequence);
  if (end == NULL) return kFirstCharacterOfEscapeSequence;
  int length = static_cast<int>(end - start) + 1;
  for (int i = 0; i < kNumFullyTextualEscapeSequences; i++) {
    if (strncmp(start, kFullyTextualEscapeSequences[i].sequence, length) == 0) {
      *indexp += length - 1;
      return kFullyTextualEscapeSequences[i].ch;
    }
  }
  unsigned int code;
  if (ReadNumericEscape(start, &code)) {
    *indexp += length - 1;
    return static_cast<char>(code & 0xFF);
  }
  return kFirstCharacterOfEscapeSequence;
}

// Consumes tags, and the text between them unseen, through the end tag of
// tagType or to the end of input.
void ConsumeEverythingThrough(streamtokenizer *st, const char *tagType) {
  char endTag[kEndTagBufferLength];
  snprintf(endTag, sizeof(endTag), "</%s>", tagType);
  size_t endTagLength = strlen(endTag);
  char tag[kEndTagBufferLength];
  while (GetNextTag(st, tag, sizeof(tag))) {
    if (strncasecmp(tag, endTag, endTagLength) == 0) return;
  }
}

// Consumes pieces up to and through each '>' until one ends the comment.
void ConsumeComment(streamtokenizer *st) {
  char piece[kTagBufferLength];
  while (STNextTokenUsingDifferentDelimiters(st, piece, sizeof(piece) - 1, ">")) {
    STSkipOver(st, ">");
    strcat(piece, ">");
    if (EndsWith(piece, strlen(piece), kCommentEnd, kCommentEndLength)) return;
  }
}

}  // namespace

void RemoveEscapeCharacters(char text[]) {
  int readPos = 0;
  int writePos = 0;
  while (text[readPos] != '\0') {
    char ch = ExtractNextCharacter(text + readPos, &readPos);
    text[writePos++] = ch;
    if (ch == '\0') return;
  }
  text[writePos] = '\0';
}

bool GetNextTag(streamtokenizer *st, char htmlBuffer[], int htmlBufferLength) {
  if (STSkipUntil(st, "<") == EOF) return false;
  if (!STNextTokenUsingDifferentDelimiters(st, htmlBuffer, htmlBufferLength - 1, ">")) {
    return false;
  }
  if (STSkipUntil(st, ">") == EOF) return false;
  strcat(htmlBuffer, ">");
  STSkipOver(st, ">");
  return true;
}

void SkipIrrelevantContent(streamtokenizer *st) {
  char tag[kTagBufferLength] = "<";
  // Room for '<' before the text and '>' after it.
  STNextTokenUsingDifferentDelimiters(st, tag + 1, sizeof(tag) - 2, ">");
  STSkipOver(st, ">");
  strcat(tag, ">");
  size_t length = strlen(tag);

  if (strncmp(tag, kCommentStart, kCommentStartLength) == 0) {
    if (length >= kCommentStartLength + kCommentEndLength &&
        !EndsWith(tag, length, kCommentEnd, kCommentEndLength)) {
      ConsumeComment(st);
    }
    return;
  }
  if (tag[length - 2] == '/') return;
  for (int i = 0; i < kNumTagTypes; i++) {
    if (strncasecmp(tag + 1, kTagTypes[i], strlen(kTagTypes[i])) == 0) {
      ConsumeEverythingThrough(st, kTagTypes[i]);
      return;
    }
  }
}
