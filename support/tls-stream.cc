#include "support/tls-stream.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "support/deadline.h"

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
  if (savedErrno == ETIMEDOUT) return "TLS handshake failed: not done within the answer's time";
  if (savedErrno != 0) return std::string("TLS handshake failed: ") + strerror(savedErrno);
  return "TLS handshake failed: the server closed the connection";
}

// Waits until sock is ready for what OpenSSL asked for (why is
// SSL_ERROR_WANT_READ or SSL_ERROR_WANT_WRITE), at most idleMillis and not past
// deadline; false with errno EAGAIN (the server was silent) or ETIMEDOUT (the
// deadline passed) when it is not.
bool AwaitSocket(int sock, int why, int idleMillis, const struct timespec &deadline) {
  // Past the deadline a server that trickles its bytes would always be ready
  // again: the time is up whatever the socket says.
  if (MillisUntil(deadline) <= 0) {
    errno = ETIMEDOUT;
    return false;
  }
  struct pollfd waiting = {sock, static_cast<short>(why == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN),
                           0};
  int ready;
  do {
    ready = poll(&waiting, 1, WaitMillis(deadline, idleMillis));
  } while (ready == -1 && errno == EINTR);
  if (ready == 1) return true;
  errno = MillisUntil(deadline) > 0 ? EAGAIN : ETIMEDOUT;
  return false;
}

bool IsWaiting(int why) { return why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE; }

}  // namespace

// The socket is non-blocking, so that no read or write of OpenSSL's can wait
// past the idle time-out or the deadline, however the server trickles its bytes.
struct TLSSession {
  SSL *ssl;
  int sock;
  int idleMillis;
  struct timespec deadline;
};

bool TLSSessionOpen(int sock, const char *host, int idleMillis, const struct timespec &deadline,
                    TLSSession **session, std::string *err) {
  *session = NULL;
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
  int flags = fcntl(sock, F_GETFL);
  if (named && flags != -1 && fcntl(sock, F_SETFL, flags | O_NONBLOCK) != -1 &&
      SSL_set_fd(ssl, sock) == 1) {
    QuietPipe quiet;
    do {
      errno = 0;
      connected = SSL_connect(ssl);
      savedErrno = errno;
    } while (connected != 1 && IsWaiting(SSL_get_error(ssl, connected)) &&
             AwaitSocket(sock, SSL_get_error(ssl, connected), idleMillis, deadline));
    if (connected != 1 && IsWaiting(SSL_get_error(ssl, connected))) savedErrno = errno;
  }
  if (connected != 1) {
    *err = named ? HandshakeProblem(ssl, savedErrno) : "the host name cannot be checked";
    SSL_free(ssl);
    ERR_clear_error();
    return false;
  }
  *session = new TLSSession{ssl, sock, idleMillis, deadline};
  return true;
}

// The end of the answer and a broken session end the reading alike; a time-out
// is told apart, as the plain socket tells it.
ssize_t TLSSessionRead(TLSSession *session, char *buffer, size_t size) {
  for (;;) {
    errno = 0;
    int read = SSL_read(session->ssl, buffer, size > INT_MAX ? INT_MAX : static_cast<int>(size));
    if (read > 0) return read;
    int savedErrno = errno;
    int why = SSL_get_error(session->ssl, read);
    ERR_clear_error();
    if (why == SSL_ERROR_ZERO_RETURN) return 0;
    if (!IsWaiting(why)) {
      errno = savedErrno;
      return -1;
    }
    if (!AwaitSocket(session->sock, why, session->idleMillis, session->deadline)) return -1;
  }
}

ssize_t TLSSessionWrite(TLSSession *session, const char *buffer, size_t size) {
  QuietPipe quiet;
  for (;;) {
    int written =
        SSL_write(session->ssl, buffer, size > INT_MAX ? INT_MAX : static_cast<int>(size));
    if (written > 0) return written;
    int why = SSL_get_error(session->ssl, written);
    ERR_clear_error();
    if (!IsWaiting(why) ||
        !AwaitSocket(session->sock, why, session->idleMillis, session->deadline)) {
      return 0;
    }
  }
}

void TLSSessionClose(TLSSession *session) {
  SSL_free(session->ssl);
  delete session;
}
