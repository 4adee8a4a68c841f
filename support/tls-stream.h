// A client's TLS session over a connected socket, read and written in pieces,
// so that the HTTP client reads a secure answer through the same stream as a
// plain one. The server's certificate must chain to the system's trust store (or
// to what SSL_CERT_FILE and SSL_CERT_DIR name) and carry the host name asked for.
#ifndef SUPPORT_TLS_STREAM_H_
#define SUPPORT_TLS_STREAM_H_

#include <sys/types.h>
#include <time.h>

#include <string>

struct TLSSession;

// Starts a session over sock with host, a name or a numeric address, which is
// sent as the server name (names only) and checked against the certificate.
// True with *session open; false with *err saying why (the certificate's fault
// by name). sock stays the caller's either way, and is left non-blocking. The
// handshake and every later read and write wait at most idleMillis for the
// server, and none goes on past deadline (on the monotonic clock).
bool TLSSessionOpen(int sock, const char *host, int idleMillis, const struct timespec &deadline,
                    TLSSession **session, std::string *err);

// Reads at most size bytes: their count, 0 at the end of the answer, or -1 when
// the session broke (errno EAGAIN when the server was silent for the idle
// time-out, ETIMEDOUT when the deadline passed).
ssize_t TLSSessionRead(TLSSession *session, char *buffer, size_t size);

// Writes at most size bytes: their count, or 0 when the session is broken.
ssize_t TLSSessionWrite(TLSSession *session, const char *buffer, size_t size);

// Ends the session; the socket stays open.
void TLSSessionClose(TLSSession *session);

#endif  // SUPPORT_TLS_STREAM_H_
