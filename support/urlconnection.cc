#include "support/urlconnection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <string>

#include "support/body-decoder.h"
#include "support/deadline.h"
#include "support/platform.h"
#include "support/response-header.h"
#include "support/response-stream.h"
#include "support/solaris-netdb.h"
#include "support/tls-stream.h"

namespace {

constexpr int kResolverWorkAreaLength = 2048;

std::string gUserAgent;

int gTimeoutMillisForTesting = 0;
ResponseBounds gBounds = kDefaultResponseBounds;

int ConnectTimeoutMillis() {
  return gTimeoutMillisForTesting > 0 ? gTimeoutMillisForTesting : kConnectTimeoutSeconds * 1000;
}

int IdleReadTimeoutMillis() {
  return gTimeoutMillisForTesting > 0 ? gTimeoutMillisForTesting : kIdleReadTimeoutSeconds * 1000;
}

// Names under the reserved top-level domain "invalid" can never resolve, so
// they fail here without asking a name server.
bool IsUnderInvalidDomain(const char *name) {
  static const char kInvalidDomain[] = "invalid";
  size_t length = strlen(name);
  if (length > 0 && name[length - 1] == '.') length--;
  size_t domainLength = sizeof(kInvalidDomain) - 1;
  if (length < domainLength ||
      strncasecmp(name + length - domainLength, kInvalidDomain, domainLength) != 0) {
    return false;
  }
  return length == domainLength || name[length - domainLength - 1] == '.';
}

// Finds the first IPv4 address of name; false unless the lookup yields one.
bool LookUpHost(const char *name, struct in_addr *address) {
  if (IsUnderInvalidDomain(name)) return false;
  struct hostent entry;
  char workArea[kResolverWorkAreaLength];
  int lookupError = 0;
  struct hostent *found = NULL;
  if (kSolarisBuild) {
    found = gethostbyname_r(name, &entry, workArea, sizeof(workArea), &lookupError);
  } else if (gethostbyname_r(name, &entry, workArea, sizeof(workArea), &found, &lookupError) != 0) {
    found = NULL;
  }
  if (found == NULL || found->h_addrtype != AF_INET || found->h_length != 4 ||
      found->h_addr_list[0] == NULL) {
    return false;
  }
  memcpy(address, found->h_addr_list[0], sizeof(*address));
  return true;
}

constexpr char kNoSuchHost[] = "no such host";
constexpr char kTimedOut[] = "timed out";

// What a failed connect is reported as, by its errno.
const char *ConnectFailure(int error) {
  switch (error) {
    case ECONNREFUSED:
      return "connection refused";
    case ETIMEDOUT:
      return kTimedOut;
    case ENETUNREACH:
      return "network unreachable";
    case EHOSTUNREACH:
      return "host unreachable";
    case ECONNRESET:
      return "connection reset";
    default:
      return "cannot connect";
  }
}

// Connects sock to address, giving up when the server has not accepted within
// the connect time-out; NULL on success, else why it failed.
const char *ConnectWithin(int sock, const struct sockaddr_in *address, int timeoutMillis) {
  int flags = fcntl(sock, F_GETFL);
  if (flags == -1 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) == -1) return ConnectFailure(errno);
  if (connect(sock, reinterpret_cast<const struct sockaddr *>(address), sizeof(*address)) != 0) {
    if (errno != EINPROGRESS) return ConnectFailure(errno);
    struct pollfd waiting = {sock, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&waiting, 1, timeoutMillis);
    } while (ready == -1 && errno == EINTR);
    if (ready == 0) return kTimedOut;
    if (ready != 1) return ConnectFailure(errno);
    int connectError = 0;
    socklen_t errorLength = sizeof(connectError);
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &connectError, &errorLength) != 0) {
      return ConnectFailure(errno);
    }
    if (connectError != 0) return ConnectFailure(connectError);
  }
  return fcntl(sock, F_SETFL, flags) != -1 ? NULL : ConnectFailure(errno);
}

// Makes a read or write that waits longer than the idle time-out fail, which
// the stream reports as its end.
bool SetIdleTimeout(int sock, int timeoutMillis) {
  struct timeval limit;
  limit.tv_sec = timeoutMillis / 1000;
  limit.tv_usec = (timeoutMillis % 1000) * 1000;
  return setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)) == 0 &&
         setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) == 0;
}

// The connect gives up at its own time-out, or at the answer's deadline if that
// comes first. On failure *unreached says why.
int OpenSocket(const url *u, const struct timespec &deadline, const char **unreached) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock == -1) {
    *unreached = "cannot open a socket";
    return kOpenSocketFailed;
  }
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_port = htons(u->port);
  if (inet_pton(AF_INET, u->serverName, &address.sin_addr) != 1 &&
      !LookUpHost(u->serverName, &address.sin_addr)) {
    *unreached = kNoSuchHost;
  } else {
    *unreached = ConnectWithin(sock, &address, WaitMillis(deadline, ConnectTimeoutMillis()));
    if (*unreached == NULL && !SetIdleTimeout(sock, IdleReadTimeoutMillis())) {
      *unreached = ConnectFailure(errno);
    }
  }
  if (*unreached != NULL) {
    close(sock);
    return kOpenSocketFailed;
  }
  return sock;
}

// text as it may stand in a request: a blank or a control character, which
// would end the request line or add lines of its own, is percent-encoded.
std::string RequestText(const char *text, size_t length) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string made;
  for (size_t i = 0; i < length; i++) {
    unsigned char code = static_cast<unsigned char>(text[i]);
    if (code <= 0x20 || code == 0x7f) {
      made += '%';
      made += kHexDigits[code >> 4];
      made += kHexDigits[code & 0xf];
    } else {
      made += static_cast<char>(code);
    }
  }
  return made;
}

// Writes the request straight to the stream's socket, before the stream has
// buffered anything. MSG_NOSIGNAL keeps a server that has already closed from
// raising SIGPIPE; false when the request could not be sent whole.
bool RequestResource(int sock, const char *fullName) {
  static const char kRequestStart[] = "GET http://";
  static const char kRequestEnd[] = " HTTP/1.0\r\n\r\n";
  std::string target = RequestText(fullName, strlen(fullName));
  struct iovec pieces[] = {
      {const_cast<char *>(kRequestStart), sizeof(kRequestStart) - 1},
      {const_cast<char *>(target.data()), target.size()},
      {const_cast<char *>(kRequestEnd), sizeof(kRequestEnd) - 1},
  };
  struct msghdr message;
  memset(&message, 0, sizeof(message));
  message.msg_iov = pieces;
  message.msg_iovlen = sizeof(pieces) / sizeof(pieces[0]);
  while (message.msg_iovlen > 0) {
    ssize_t sent = sendmsg(sock, &message, MSG_NOSIGNAL);
    if (sent == -1 && errno == EINTR) continue;
    if (sent <= 0) return false;
    size_t left = static_cast<size_t>(sent);
    while (message.msg_iovlen > 0 && left >= message.msg_iov->iov_len) {
      left -= message.msg_iov->iov_len;
      message.msg_iov++;
      message.msg_iovlen--;
    }
    if (message.msg_iovlen > 0) {
      message.msg_iov->iov_base = static_cast<char *>(message.msg_iov->iov_base) + left;
      message.msg_iov->iov_len -= left;
    }
  }
  return true;
}

// Writes the request over a TLS stream; false when it could not be sent whole.
bool RequestSecureResource(FILE *stream, const url *u) {
  std::string request = URLConnectionSecureRequest(u);
  return fwrite(request.data(), 1, request.size(), stream) == request.size() && fflush(stream) == 0;
}

// Reads the status line and the header lines, up to the line that ends them
// or the end of the answer, into the record; returns what they say of the body.
// A header that cannot be read by the rules ends the answer, cut short.
ResponseHeader ParseHTTPResponseHeader(urlconnection *urlconn) {
  ResponseHeaderReader reader;
  bool wanted = true;
  for (int ch; wanted && (ch = getc(urlconn->dataStream)) != EOF;) {
    wanted = reader.take(static_cast<char>(ch));
  }
  if (wanted) reader.finish();
  const ResponseHeader &header = reader.header();
  urlconn->responseCode = header.code;
  urlconn->responseMessage = strdup(header.reason.c_str());
  if (header.hasContentType) urlconn->contentType = strdup(header.contentType.c_str());
  if (header.hasCharset) urlconn->contentCharset = strdup(header.charset.c_str());
  if (header.hasLocation) urlconn->newUrl = strdup(header.location.c_str());
  if (!reader.refusal().empty()) ResponseStreamRefuse(urlconn->bounds, reader.refusal().c_str());
  return header;
}

}  // namespace

void URLConnectionNew(urlconnection *urlconn, const url *u) {
  memset(urlconn, 0, sizeof(*urlconn));
  const struct timespec deadline = DeadlineAfter(gBounds.totalMillis);
  const char *unreached = NULL;
  int sock = OpenSocket(u, deadline, &unreached);
  if (sock == kOpenSocketFailed) {
    urlconn->unreached = unreached;
    return;
  }
  TLSSession *session = NULL;
  if (u->scheme == kSchemeHttps) {
    std::string problem;
    if (!TLSSessionOpen(sock, u->serverName, IdleReadTimeoutMillis(), deadline, &session,
                        &problem)) {
      close(sock);
      urlconn->secureFailure = strdup(problem.c_str());
      return;
    }
  }
  if (!ResponseStreamOpen(sock, session, &gBounds, IdleReadTimeoutMillis(), deadline,
                          &urlconn->dataStream, &urlconn->bounds)) {
    return;
  }
  bool sent = session != NULL ? RequestSecureResource(urlconn->dataStream, u)
                              : RequestResource(sock, u->fullName);
  urlconn->fullUrl = strdup(u->fullName);
  ResponseHeader header;
  if (sent) {
    header = ParseHTTPResponseHeader(urlconn);
  } else {
    // A server that would not take the request has answered nothing.
    urlconn->responseMessage = strdup("");
  }
  ResponseStreamStartBody(urlconn->bounds, header.coding, header.contentLength);
}

std::string URLConnectionSecureRequest(const url *u) {
  const char *slash = strchr(u->fullName, '/');
  size_t hostLength = slash == NULL ? strlen(u->fullName) : slash - u->fullName;
  std::string request = "GET /" + RequestText(u->fileName, strlen(u->fileName)) +
                        " HTTP/1.0\r\nHost: " + RequestText(u->fullName, hostLength) + "\r\n";
  if (!gUserAgent.empty()) request += "User-Agent: " + gUserAgent + "\r\n";
  return request + "Accept-Encoding: gzip, deflate\r\n\r\n";
}

void URLConnectionSetUserAgent(const char *product) { gUserAgent = product == NULL ? "" : product; }

void URLConnectionDispose(urlconnection *urlconn) {
  free(urlconn->responseMessage);
  free(urlconn->contentType);
  free(urlconn->contentCharset);
  free(urlconn->fullUrl);
  free(urlconn->newUrl);
  free(urlconn->secureFailure);
  if (urlconn->dataStream != NULL) fclose(urlconn->dataStream);
  if (urlconn->bounds != NULL) ResponseStreamFree(urlconn->bounds);
  memset(urlconn, 0, sizeof(*urlconn));
}

void URLConnectionSetTimeoutForTesting(int milliseconds) {
  gTimeoutMillisForTesting = milliseconds;
}

const char *URLConnectionCut(const urlconnection *urlconn) {
  return urlconn->bounds == NULL ? NULL : ResponseStreamCut(urlconn->bounds);
}

const char *URLConnectionDecodingFault(const urlconnection *urlconn) {
  return urlconn->bounds == NULL ? NULL : ResponseStreamDecodingFault(urlconn->bounds);
}

void URLConnectionSetBoundsForTesting(const ResponseBounds *bounds) {
  gBounds = bounds == NULL ? kDefaultResponseBounds : *bounds;
}
