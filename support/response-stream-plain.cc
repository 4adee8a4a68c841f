// The Solaris build's stream over an answer: its C library cannot make a stdio
// stream of its own, so the answer is read straight from the socket, and only
// the idle time-out bounds it. A time-out while the header is read ends the body
// too: the socket under the stream is swapped for an empty file, so that a
// silent server costs one time-out, not one more for the body.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "support/response-stream.h"

struct ResponseStream {
  FILE *stream;
  int idleMillis;
  char cut[96];  // empty while the answer is whole
};

bool ResponseStreamOpen(int sock, TLSSession *, const ResponseBounds *, int idleMillis,
                        const struct timespec &, FILE **stream, ResponseStream **state) {
  *state = NULL;
  *stream = fdopen(sock, "r+");
  if (*stream == NULL) {
    close(sock);
    return false;
  }
  *state = static_cast<ResponseStream *>(calloc(1, sizeof(ResponseStream)));
  (*state)->stream = *stream;
  (*state)->idleMillis = idleMillis;
  return true;
}

void ResponseStreamStartBody(ResponseStream *state) {
  if (!ferror(state->stream) || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
  int empty = open("/dev/null", O_RDONLY);
  if (empty == -1) return;
  dup2(empty, fileno(state->stream));
  close(empty);
  snprintf(state->cut, sizeof state->cut, "no data for %g s", state->idleMillis / 1000.0);
}

const char *ResponseStreamCut(const ResponseStream *state) {
  return state->cut[0] == '\0' ? NULL : state->cut;
}

void ResponseStreamFree(ResponseStream *state) { free(state); }
