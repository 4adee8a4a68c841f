// The Solaris build's stream over an answer: its C library cannot make a stdio
// stream of its own, so the answer is read straight from the socket, and only
// the idle time-out bounds it. A time-out while the header is read ends the body
// too: the socket under the stream is swapped for an empty file, so that a
// silent server costs one time-out, not one more for the body. A coded body is
// decoded whole, within the body's bound, into a temporary file that is swapped
// in the same way.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "support/body-decoder.h"
#include "support/response-stream.h"

namespace {

constexpr size_t kCutLength = 96;
constexpr size_t kPieceLength = 16384;

}  // namespace

struct ResponseStream {
  FILE *stream;
  int idleMillis;
  size_t bodyBytes;
  char cut[kCutLength];  // empty while the answer is whole
  BodyDecoder *decoder;  // NULL for a body sent as it is
};

namespace {

// Puts the file open at fd under the stream, at its start; the seek drops what
// the stream had buffered from the socket.
void SwapUnderStream(ResponseStream *state, int fd) {
  dup2(fd, fileno(state->stream));
  fseek(state->stream, 0, SEEK_SET);
  clearerr(state->stream);
}

void SwapInEmptyFile(ResponseStream *state) {
  int empty = open("/dev/null", O_RDONLY);
  if (empty == -1) return;
  SwapUnderStream(state, empty);
  close(empty);
}

bool TimedOut(FILE *stream) { return ferror(stream) && (errno == EAGAIN || errno == EWOULDBLOCK); }

void CutForSilence(ResponseStream *state) {
  snprintf(state->cut, sizeof state->cut, "no data for %g s", state->idleMillis / 1000.0);
}

// Decodes the rest of the stream into decoded, or the length's bytes of it
// when the length is given (0 or more, within the bound); false once the bound
// is passed.
bool DecodeInto(ResponseStream *state, long long length, FILE *decoded) {
  char raw[kPieceLength];
  char out[kPieceLength];
  bool endsAtLength = length >= 0 && static_cast<unsigned long long>(length) <= state->bodyBytes;
  size_t rawLeft = endsAtLength ? static_cast<size_t>(length) : state->bodyBytes;
  size_t decodedLeft = state->bodyBytes;
  BodyDecoder *decoder = state->decoder;
  while (BodyDecoderFault(decoder) == NULL && !BodyDecoderDone(decoder)) {
    size_t want = endsAtLength && rawLeft < sizeof raw ? rawLeft : sizeof raw;
    size_t got = want == 0 ? 0 : fread(raw, 1, want, state->stream);
    if (got == 0) {
      if (TimedOut(state->stream)) {
        CutForSilence(state);
      } else {
        BodyDecoderEndInput(decoder);
      }
      return true;
    }
    if (got > rawLeft) return false;
    rawLeft -= got;
    const char *in = raw;
    size_t left = got;
    size_t made;
    while ((made = BodyDecoderRun(decoder, &in, &left, out, sizeof out)) > 0) {
      if (made > decodedLeft) {
        fwrite(out, 1, decodedLeft, decoded);
        return false;
      }
      decodedLeft -= made;
      fwrite(out, 1, made, decoded);
    }
  }
  return true;
}

void DecodeWhole(ResponseStream *state, BodyCoding coding, long long length) {
  state->decoder = BodyDecoderNew(coding);
  FILE *decoded = tmpfile();
  if (decoded == NULL) {
    snprintf(state->cut, sizeof state->cut, "no room to decode the body");
    SwapInEmptyFile(state);
    return;
  }
  if (!DecodeInto(state, length, decoded)) {
    snprintf(state->cut, sizeof state->cut, "body longer than %zu bytes", state->bodyBytes);
  }
  fflush(decoded);
  SwapUnderStream(state, fileno(decoded));
  fclose(decoded);
}

}  // namespace

bool ResponseStreamOpen(int sock, TLSSession *, const ResponseBounds *bounds, int idleMillis,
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
  (*state)->bodyBytes = bounds->bodyBytes;
  return true;
}

void ResponseStreamStartBody(ResponseStream *state, BodyCoding coding, long long length) {
  if (TimedOut(state->stream)) {
    SwapInEmptyFile(state);
    CutForSilence(state);
    return;
  }
  if (state->cut[0] != '\0') return;
  // A body of a named length is taken whole, through the decoder's path with
  // nothing to undo, so that a server that keeps the connection open after it
  // costs no time-out.
  if (!IsIdentityBody(coding) ||
      (length >= 0 && static_cast<unsigned long long>(length) <= state->bodyBytes)) {
    DecodeWhole(state, coding, length);
  }
}

void ResponseStreamRefuse(ResponseStream *state, const char *why) {
  snprintf(state->cut, sizeof state->cut, "%s", why);
  SwapInEmptyFile(state);
}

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
