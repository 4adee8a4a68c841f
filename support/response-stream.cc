// The Linux build's bounded stream: a stdio stream of its own making
// (fopencookie) whose reads count the bytes and watch the clock.
#include "support/response-stream.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "support/deadline.h"
#include "support/tls-stream.h"

namespace {

constexpr size_t kPendingLength = 16384;
constexpr size_t kCutLength = 96;

}  // namespace

struct ResponseStream {
  int sock;
  TLSSession *session;  // NULL for a plain answer
  ResponseBounds bounds;
  int idleMillis;
  struct timespec deadline;  // on the monotonic clock
  bool inBody;
  size_t allowed;  // what this part of the answer may still hand out
  // Undoes the body's coding; NULL for a body sent as it is. The server's bytes
  // of such a body have a bound of their own: a body of nothing but framing or
  // empty blocks hands out nothing, yet must end.
  BodyDecoder *decoder;
  size_t rawAllowed;
  bool rawPastBound;  // the header's last read took in more than the bound
  // The body's length was named and is within the bound: at its end the answer
  // is whole, and nothing more is asked of the server.
  bool endsAtLength;
  // Read from the server but not yet handed out: while the header is read, the
  // stream hands out one line at a time, so that the header's end is where
  // stdio stops asking, and whatever follows it counts as body.
  char pending[kPendingLength];
  size_t pendingStart;
  size_t pendingEnd;
  bool ended;
  char cut[kCutLength];  // empty while the answer is whole
};

namespace {

void EndStream(ResponseStream *state, const char *why) {
  state->ended = true;
  if (why != NULL && state->cut[0] == '\0') snprintf(state->cut, sizeof state->cut, "%s", why);
}

void EndForSize(ResponseStream *state) {
  char why[kCutLength];
  if (state->inBody) {
    snprintf(why, sizeof why, "body longer than %zu bytes", state->bounds.bodyBytes);
  } else {
    snprintf(why, sizeof why, "header longer than %zu bytes", state->bounds.headerBytes);
  }
  EndStream(state, why);
}

void EndForTime(ResponseStream *state, bool silent) {
  char why[kCutLength];
  if (silent) {
    snprintf(why, sizeof why, "no data for %g s", state->idleMillis / 1000.0);
  } else {
    snprintf(why, sizeof why, "answer took longer than %g s", state->bounds.totalMillis / 1000.0);
  }
  EndStream(state, why);
}

// Reads what the server has sent into buffer, waiting no longer than the idle
// time-out nor past the deadline; the count, or 0 once the stream has ended.
size_t ReadFromServer(ResponseStream *state, char *buffer, size_t size) {
  long left = MillisUntil(state->deadline);
  if (left <= 0) {
    EndForTime(state, false);
    return 0;
  }
  bool deadlineFirst = left < state->idleMillis;
  long wait = deadlineFirst ? left : state->idleMillis;
  struct timeval limit;
  limit.tv_sec = wait / 1000;
  limit.tv_usec = (wait % 1000) * 1000;
  setsockopt(state->sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ssize_t got;
  do {
    got = state->session != NULL ? TLSSessionRead(state->session, buffer, size)
                                 : recv(state->sock, buffer, size, 0);
  } while (got == -1 && errno == EINTR);
  if (got > 0) return static_cast<size_t>(got);
  if (got == -1 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    EndForTime(state, !deadlineFirst || MillisUntil(state->deadline) > 0);
  } else if (got == -1 && errno == ETIMEDOUT) {
    // A secure read runs into the deadline itself, however often data trickled in.
    EndForTime(state, false);
  } else {
    EndStream(state, NULL);
  }
  return 0;
}

// Fills pending when it is empty; false once the stream has ended.
bool FillPending(ResponseStream *state) {
  if (state->pendingStart < state->pendingEnd) return true;
  state->pendingStart = 0;
  state->pendingEnd = ReadFromServer(state, state->pending, sizeof state->pending);
  return state->pendingEnd > 0;
}

// Hands out the next decoded bytes of a coded body into buffer; at the body's
// bound, a further decoded byte cuts it.
ssize_t ReadDecodedBody(ResponseStream *state, char *buffer, size_t size) {
  BodyDecoder *decoder = state->decoder;
  char probe;
  bool atBound = state->allowed == 0;
  char *out = atBound ? &probe : buffer;
  size_t outSize = atBound ? 1 : (size < state->allowed ? size : state->allowed);
  while (BodyDecoderFault(decoder) == NULL && !BodyDecoderDone(decoder)) {
    const char *in = state->pending + state->pendingStart;
    size_t left = state->pendingEnd - state->pendingStart;
    size_t made = BodyDecoderRun(decoder, &in, &left, out, outSize);
    state->pendingStart = state->pendingEnd - left;
    if (made > 0) {
      if (atBound) {
        EndForSize(state);
        return 0;
      }
      state->allowed -= made;
      return static_cast<ssize_t>(made);
    }
    if (left > 0) continue;
    state->pendingStart = 0;
    state->pendingEnd = 0;
    if (state->rawAllowed == 0) {
      // At the bound, one more byte from the server cuts the body.
      char extra;
      if (!state->endsAtLength && (state->rawPastBound || ReadFromServer(state, &extra, 1) > 0)) {
        EndForSize(state);
        return 0;
      }
    } else {
      size_t room =
          sizeof state->pending < state->rawAllowed ? sizeof state->pending : state->rawAllowed;
      state->pendingEnd = ReadFromServer(state, state->pending, room);
      state->rawAllowed -= state->pendingEnd;
    }
    if (state->pendingEnd == 0) {
      // A body the server ended is judged; one a bound or the clock ended is not.
      if (state->cut[0] == '\0') BodyDecoderEndInput(decoder);
      return 0;
    }
  }
  state->ended = true;
  return 0;
}

ssize_t ReadAnswer(void *cookie, char *buffer, size_t size) {
  ResponseStream *state = static_cast<ResponseStream *>(cookie);
  if (state->ended) return 0;
  if (MillisUntil(state->deadline) <= 0) {
    EndForTime(state, false);
    return 0;
  }
  if (state->decoder != NULL) return ReadDecodedBody(state, buffer, size);
  if (state->allowed == 0) {
    // A part that ends exactly at its bound is whole; one more byte cuts it.
    if (!state->endsAtLength && FillPending(state)) EndForSize(state);
    state->ended = state->ended || state->endsAtLength;
    return 0;
  }
  if (size > state->allowed) size = state->allowed;
  if (state->inBody && state->pendingStart == state->pendingEnd) {
    size_t got = ReadFromServer(state, buffer, size);
    state->allowed -= got;
    return static_cast<ssize_t>(got);
  }
  if (!FillPending(state)) return 0;
  const char *start = state->pending + state->pendingStart;
  size_t available = state->pendingEnd - state->pendingStart;
  if (!state->inBody) {
    const char *lineEnd = static_cast<const char *>(memchr(start, '\n', available));
    if (lineEnd != NULL) available = static_cast<size_t>(lineEnd - start) + 1;
  }
  size_t count = available < size ? available : size;
  memcpy(buffer, start, count);
  state->pendingStart += count;
  state->allowed -= count;
  return static_cast<ssize_t>(count);
}

ssize_t WriteRequest(void *cookie, const char *buffer, size_t size) {
  ResponseStream *state = static_cast<ResponseStream *>(cookie);
  if (state->session != NULL) return TLSSessionWrite(state->session, buffer, size);
  ssize_t sent;
  do {
    sent = send(state->sock, buffer, size, MSG_NOSIGNAL);
  } while (sent == -1 && errno == EINTR);
  return sent > 0 ? sent : 0;
}

int CloseAnswer(void *cookie) {
  ResponseStream *state = static_cast<ResponseStream *>(cookie);
  if (state->session != NULL) TLSSessionClose(state->session);
  close(state->sock);
  state->session = NULL;
  state->sock = -1;
  return 0;
}

}  // namespace

bool ResponseStreamOpen(int sock, TLSSession *session, const ResponseBounds *bounds, int idleMillis,
                        const struct timespec &deadline, FILE **stream, ResponseStream **state) {
  ResponseStream *made = static_cast<ResponseStream *>(calloc(1, sizeof(ResponseStream)));
  made->sock = sock;
  made->session = session;
  made->bounds = *bounds;
  made->idleMillis = idleMillis;
  made->deadline = deadline;
  made->allowed = bounds->headerBytes;
  cookie_io_functions_t functions = {ReadAnswer, WriteRequest, NULL, CloseAnswer};
  *stream = fopencookie(made, "r+", functions);
  if (*stream == NULL) {
    CloseAnswer(made);
    free(made);
    *state = NULL;
    return false;
  }
  *state = made;
  return true;
}

void ResponseStreamStartBody(ResponseStream *state, BodyCoding coding, long long length) {
  state->inBody = true;
  state->allowed = state->bounds.bodyBytes;
  size_t rawBound = state->allowed;
  if (length >= 0 && static_cast<unsigned long long>(length) <= rawBound) {
    rawBound = static_cast<size_t>(length);
    state->endsAtLength = true;
  }
  if (IsIdentityBody(coding) || state->ended) {
    state->allowed = rawBound;
    return;
  }
  state->decoder = BodyDecoderNew(coding);
  size_t alreadyRead = state->pendingEnd - state->pendingStart;
  if (alreadyRead > rawBound) {
    // Past a named length comes no more of this body.
    state->pendingEnd = state->pendingStart + rawBound;
    state->rawPastBound = !state->endsAtLength;
    alreadyRead = rawBound;
  }
  state->rawAllowed = rawBound - alreadyRead;
}

void ResponseStreamRefuse(ResponseStream *state, const char *why) { EndStream(state, why); }

const char *ResponseStreamCut(const ResponseStream *state) {
  return state->cut[0] == '\0' ? NULL : state->cut;
}

const char *ResponseStreamDecodingFault(const ResponseStream *state) {
  return state->decoder == NULL ? NULL : BodyDecoderFault(state->decoder);
}

void ResponseStreamFree(ResponseStream *state) {
  if (state->decoder != NULL) BodyDecoderFree(state->decoder);
  free(state);
}
