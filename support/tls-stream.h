// A client's TLS session over a connected socket, read and written as a stdio
// stream, so that the HTTP client reads a secure answer as it reads a plain one.
// The server's certificate must chain to the system's trust store (or to what
// SSL_CERT_FILE and SSL_CERT_DIR name) and carry the host name asked for.
#ifndef SUPPORT_TLS_STREAM_H_
#define SUPPORT_TLS_STREAM_H_

#include <stdio.h>

#include <string>

// Starts a session over sock with host, a name or a numeric address, which is
// sent as the server name (names only) and checked against the certificate.
// True with *stream open for reading and writing: closing it ends the session
// and closes sock. False with *err saying why (the certificate's fault by name),
// sock left open for the caller.
bool TLSStreamOpen(int sock, const char *host, FILE **stream, std::string *err);

#endif  // SUPPORT_TLS_STREAM_H_
