#include "support/tls-stream.h"

#include <arpa/inet.h>
#include <errno.h>
#include <limits.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

// One context for every session, so the trust store is read once; made on first
// use, safely from any thread.
SSL_CTX *SharedContext() {
  static SSL_CTX *context = [] {
    SSL_CTX *made = SSL_CTX_new(TLS_client_method());
    if (made != NULL) {
      SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
      SSL_CTX_set_verify(made, SSL_VERIFY_PEER, NULL);
      SSL_CTX_set_default_verify_paths(made);
    }
    return made;
  }();
  return context;
}

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// server has gone; the plain client avoids it with MSG_NOSIGNAL. This blocks the
// signal in the calling thread for one operation and drops one raised meanwhile.
class QuietPipe {
 public:
  QuietPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~QuietPipe() {
    if (!sigismember(&saved_, SIGPIPE)) {
      timespec now = {0, 0};
      while (sigtimedwait(&pipe_, NULL, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, NULL);
  }

 private:
  sigset_t pipe_;
  sigset_t saved_;
};

struct Session {
  SSL *ssl;
  int sock;
};

// The end of the answer, a time-out and a broken session all end the stream.
ssize_t ReadSession(void *cookie, char *buffer, size_t size) {
  Session *session = static_cast<Session *>(cookie);
  int read = SSL_read(session->ssl, buffer, size > INT_MAX ? INT_MAX : static_cast<int>(size));
  if (read > 0) return read;
  ERR_clear_error();
  return 0;
}

ssize_t WriteSession(void *cookie, const char *buffer, size_t size) {
  Session *session = static_cast<Session *>(cookie);
  QuietPipe quiet;
  int written = SSL_write(session->ssl, buffer, size > INT_MAX ? INT_MAX : static_cast<int>(size));
  if (written > 0) return written;
  ERR_clear_error();
  return 0;
}

int CloseSession(void *cookie) {
  Session *session = static_cast<Session *>(cookie);
  SSL_free(session->ssl);
  close(session->sock);
  free(session);
  return 0;
}

bool IsNumericAddress(const char *host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

// Why the handshake failed: the certificate's fault by name, else OpenSSL's
// first error, else the system's.
std::string HandshakeProblem(SSL *ssl, int savedErrno) {
  long verdict = SSL_get_verify_result(ssl);
  if (verdict != X509_V_OK) {
    return std::string("certificate refused: ") + X509_verify_cert_error_string(verdict);
  }
  unsigned long error = ERR_get_error();
  if (error != 0) {
    char text[256];
    ERR_error_string_n(error, text, sizeof(text));
    return std::string("TLS handshake failed: ") + text;
  }
  if (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK) {
    return "TLS handshake failed: no answer in time";
  }
  if (savedErrno != 0) return std::string("TLS handshake failed: ") + strerror(savedErrno);
  return "TLS handshake failed: the server closed the connection";
}

}  // namespace

bool TLSStreamOpen(int sock, const char *host, FILE **stream, std::string *err) {
  *stream = NULL;
  SSL_CTX *context = SharedContext();
  SSL *ssl = context == NULL ? NULL : SSL_new(context);
  if (ssl == NULL) {
    *err = "TLS is not available";
    ERR_clear_error();
    return false;
  }
  bool named = IsNumericAddress(host)
                   ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1
                   : SSL_set_tlsext_host_name(ssl, host) == 1 && SSL_set1_host(ssl, host) == 1;
  int connected = 0;
  int savedErrno = 0;
  if (named && SSL_set_fd(ssl, sock) == 1) {
    QuietPipe quiet;
    errno = 0;
    connected = SSL_connect(ssl);
    savedErrno = errno;
  }
  if (connected != 1) {
    *err = named ? HandshakeProblem(ssl, savedErrno) : "the host name cannot be checked";
    SSL_free(ssl);
    ERR_clear_error();
    return false;
  }
  Session *session = static_cast<Session *>(malloc(sizeof(Session)));
  session->ssl = ssl;
  session->sock = sock;
  cookie_io_functions_t functions = {ReadSession, WriteSession, NULL, CloseSession};
  *stream = fopencookie(session, "r+", functions);
  if (*stream == NULL) {
    SSL_free(ssl);
    free(session);
    *err = "no stream over the TLS session";
    return false;
  }
  return true;
}
