// A stdio stream over a server's answer that bounds what the server may send:
// the bytes of the header, the bytes of the body, the time the whole answer
// takes and the silence between reads. Past a bound the stream ends, for good,
// as if the server had closed, and says which bound cut it.
#ifndef SUPPORT_RESPONSE_STREAM_H_
#define SUPPORT_RESPONSE_STREAM_H_

#include <stddef.h>
#include <stdio.h>
#include <time.h>

#include "support/body-decoder.h"

struct TLSSession;

// What one answer may take, on top of the idle time-out.
struct ResponseBounds {
  size_t headerBytes;  // the status line and the header lines
  size_t bodyBytes;
  int totalMillis;  // the header and the body together
};

inline constexpr ResponseBounds kDefaultResponseBounds = {64 << 10, 16 << 20, 60 * 1000};

struct ResponseStream;

// Takes sock and, for a secure answer, session (NULL for a plain one). True with
// *stream open for reading and writing, at the header, and *state watching it;
// closing *stream ends the session and closes sock, and *state outlives it until
// ResponseStreamFree. False with sock and session closed. A read waits at most
// idleMillis for data, and the answer ends at deadline (on the monotonic clock,
// fixed when its connection started: bounds->totalMillis after it).
bool ResponseStreamOpen(int sock, TLSSession *session, const ResponseBounds *bounds, int idleMillis,
                        const struct timespec &deadline, FILE **stream, ResponseStream **state);

// The header has been read to its end: what follows is the body, in coding, with
// a bound of its own. The stream hands out the body decoded; the bound holds for
// the bytes the server sends and for the decoded bytes alike, and a body that
// cannot be decoded ends where decoding failed. A length of 0 or more (the
// header's Content-Length) ends the body after that many bytes from the server,
// whole, though the server keep the connection open.
void ResponseStreamStartBody(ResponseStream *state, BodyCoding coding, long long length);

// The header cannot be read by the rules: the answer ends here, cut short for why.
void ResponseStreamRefuse(ResponseStream *state, const char *why);

// Why the answer was cut short ("body longer than 16777216 bytes", say), or NULL
// while it is whole.
const char *ResponseStreamCut(const ResponseStream *state);

// Why the body could not be decoded ("gzip body cannot be decoded (invalid block
// type)", say), or NULL while it decodes.
const char *ResponseStreamDecodingFault(const ResponseStream *state);

void ResponseStreamFree(ResponseStream *state);

#endif  // SUPPORT_RESPONSE_STREAM_H_
