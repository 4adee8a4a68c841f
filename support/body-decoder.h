// Undoes the codings a server may put on the body of an answer: HTTP/1.1's
// chunked transfer coding, then the gzip or deflate content coding. It works on
// pieces as they arrive, so that a body is never held whole, and a body that
// cannot be decoded ends where decoding failed, with the reason kept.
#ifndef SUPPORT_BODY_DECODER_H_
#define SUPPORT_BODY_DECODER_H_

#include <stddef.h>

enum ContentCoding {
  kContentIdentity,
  kContentGzip,
  kContentDeflate,  // zlib-wrapped or raw, as servers send either
};

struct BodyCoding {
  bool chunked;
  ContentCoding content;
};

inline constexpr BodyCoding kIdentityBody = {false, kContentIdentity};

inline bool IsIdentityBody(const BodyCoding &coding) {
  return !coding.chunked && coding.content == kContentIdentity;
}

// The coding a Content-Encoding value names: gzip for "gzip" or "x-gzip",
// deflate for "deflate", identity for anything else, which is passed on as it is.
ContentCoding ContentCodingNamed(const char *value);

// True when a Transfer-Encoding value ends with "chunked".
bool IsChunkedTransfer(const char *value);

struct BodyDecoder;

// A decoder at the start of a body of that coding; BodyDecoderFree releases it.
BodyDecoder *BodyDecoderNew(BodyCoding coding);
void BodyDecoderFree(BodyDecoder *decoder);

// Decodes from the *inLength bytes at *in into out, advancing *in and *inLength
// past the bytes used; returns the count of bytes written, at most outSize. It
// stops when out is full, the input is used, the body has ended or a fault is
// found: with room in out and input left, it always makes progress.
size_t BodyDecoderRun(BodyDecoder *decoder, const char **in, size_t *inLength, char *out,
                      size_t outSize);

// True once the body has reached the end its coding marks (the last chunk, the
// end of the compressed data); later input is ignored.
bool BodyDecoderDone(const BodyDecoder *decoder);

// The server has sent all it will: a body whose coding had not reached its end
// is a fault, unless no byte came at all.
void BodyDecoderEndInput(BodyDecoder *decoder);

// Why the body could not be decoded ("gzip body cannot be decoded (invalid block
// type)", say), or NULL while it decodes.
const char *BodyDecoderFault(const BodyDecoder *decoder);

#endif  // SUPPORT_BODY_DECODER_H_
