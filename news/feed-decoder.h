// Hands on a feed's body as UTF-8 whatever encoding it is written in, so that
// the XML parser is told "UTF-8" and never meets an encoding it cannot read.
// The encoding is decided as feed readers decide it: the byte-order mark, else
// the XML declaration's encoding, else the answer's charset parameter, else
// UTF-8; a feed that names none and is not UTF-8 is read as windows-1252.
// Blanks and line breaks before the document are dropped, since the parser
// refuses them before a declaration. The body is streamed, never held whole.
#ifndef NEWS_FEED_DECODER_H_
#define NEWS_FEED_DECODER_H_

#include <stddef.h>
#include <stdio.h>
#include <unicode/ucnv.h>

inline constexpr size_t kFeedRawBufferLength = 4096;
inline constexpr size_t kFeedPivotLength = 1024;

// Filled by FeedDecoderNew, released by FeedDecoderDispose.
struct feedDecoder {
  FILE *body;  // not owned
  // How the bytes become UTF-8: as they are, as they are until the first bytes
  // beyond ASCII tell UTF-8 from windows-1252, or through converter.
  enum { kPassThrough, kSniffing, kConverting } mode;
  UConverter *converter;  // the body's encoding, when converting
  UConverter *utf8;       // the output's, when converting
  char raw[kFeedRawBufferLength];
  size_t rawStart, rawEnd;  // the bytes read and not yet decoded
  bool rawAtEnd;            // the body has no more bytes
  UChar pivot[kFeedPivotLength];
  UChar *pivotSource, *pivotTarget;
  bool leading;       // no character but blanks and line breaks handed on yet
  int skippedLines;   // line feeds dropped before the document
  char encoding[64];  // the name the encoding was chosen by
  char failure[160];  // why the body cannot be read, or empty
};

// Reads the first bytes of body and decides its encoding; charset is the
// answer's charset parameter or NULL. False, with decoder->failure set, when
// the encoding chosen is one no converter knows; the decoder must still be
// disposed of.
bool FeedDecoderNew(feedDecoder *decoder, FILE *body, const char *charset);

// Stores at most size (at least 4) bytes of UTF-8 at buffer and returns their
// number; 0 once the body is exhausted. Bytes the encoding cannot map become
// U+FFFD, except in a feed read as UTF-8, whose bytes pass unchanged.
size_t FeedDecoderRead(feedDecoder *decoder, char *buffer, size_t size);

// Releases the converters; the body stays open.
void FeedDecoderDispose(feedDecoder *decoder);

#endif  // NEWS_FEED_DECODER_H_
