// Fetches one resource over HTTP/1.0: connects to the server a url names (over
// TLS for an https url), sends one GET request, reads the status and header
// lines, and leaves an open stream at the first byte of the body. Every outcome is left in the
// record; nothing is printed. Redirects are the caller's to follow, with a new url.
#ifndef SUPPORT_URLCONNECTION_H_
#define SUPPORT_URLCONNECTION_H_

#include <stdio.h>

#include <string>

#include "support/response-stream.h"
#include "support/url.h"

// Filled by URLConnectionNew in storage the caller provides; clear (all zero)
// when no connection could be made.
typedef struct {
  int responseCode;        // from the status line; 0 if none was read
  char *responseMessage;   // reason phrase, or empty
  char *contentType;       // media type without parameters, or NULL
  char *contentCharset;    // the Content-Type's charset parameter, unquoted, or NULL
  char *fullUrl;           // copy of the url's fullName
  char *newUrl;            // Location target as sent, or NULL
  FILE *dataStream;        // the socket, at the body; closed by URLConnectionDispose
  char *secureFailure;     // why an https connection failed (a refused certificate,
                           // say), or NULL; the only field set in that case
  const char *unreached;   // why no connection was made ("connection refused", "no
                           // such host", "timed out"), static text, or NULL; the
                           // only field set in that case
  ResponseStream *bounds;  // what the server may send on dataStream; outlives it
} urlconnection;

// What opening a socket returns when it cannot produce a connected one.
inline constexpr int kOpenSocketFailed = -1;
// Header line prefixes, matched in any letter case, blank included.
inline constexpr char kContentTypeValue[] = "Content-Type: ";
inline constexpr char kForwardLocationValue[] = "Location: ";
// A server that takes longer to accept a connection fails it; one that sends
// nothing for this long has ended its reply.
inline constexpr int kConnectTimeoutSeconds = 30;
inline constexpr int kIdleReadTimeoutSeconds = 30;

// Requests u and reads the response header. A server that cannot be reached
// leaves the record clear with responseCode 0 (but for unreached, or
// secureFailure when the TLS session failed); otherwise dataStream is open at the body, and
// responseCode is 0 if no status code came back. A plain request is "GET
// http://<fullName> HTTP/1.0" and nothing else; one over TLS is
// URLConnectionSecureRequest. In either, a blank or a control character of the
// address is percent-encoded ("%20", "%0D"), so that no address ends the
// request line. The header is read by HTTP's rules (support/response-header):
// a header it refuses (a line longer than kMaxHeaderLineBytes, a Location with a
// control character) ends the answer there, and URLConnectionCut says why.
// dataStream yields the body with its chunked transfer coding and its gzip or
// deflate content coding undone, and ends after the bytes a valid
// Content-Length names; a body that cannot be decoded ends where decoding
// failed, and URLConnectionDecodingFault says why.
// The answer is held to the bounds in force (kDefaultResponseBounds unless a
// test set others), the body's both as sent and as decoded: past one, or after
// the idle time-out, the header or the body ends where it stands, and
// URLConnectionCut says why. The Solaris build keeps the idle time-out alone,
// but for a coded body, which it decodes whole before handing it out, within the
// body's bound.
void URLConnectionNew(urlconnection *urlconn, const url *u);

// The request sent for an https url: "GET /<fileName> HTTP/1.0" with a Host
// line naming the server part of the address as written (HTTPS servers route on
// it), the User-Agent line if one is set, and an Accept-Encoding line.
std::string URLConnectionSecureRequest(const url *u);

// The product named in the User-Agent line of later requests over TLS
// ("feedscan/1.0.0"), which some servers refuse requests without; NULL or empty
// sends none. Plain requests never carry one. Set it before any thread fetches.
void URLConnectionSetUserAgent(const char *product);

// Releases the texts and closes the stream, leaving the record clear; does
// nothing to a clear record.
void URLConnectionDispose(urlconnection *urlconn);

// Why the answer was cut short by a bound or the idle time-out ("header longer
// than 65536 bytes", say), as far as it has been read; NULL while it is whole.
const char *URLConnectionCut(const urlconnection *urlconn);

// Why the body could not be decoded ("gzip body cannot be decoded (incorrect
// header check)", say), as far as it has been read; NULL while it decodes.
const char *URLConnectionDecodingFault(const urlconnection *urlconn);

// Test seam: the bounds of later connections; NULL restores the defaults.
void URLConnectionSetBoundsForTesting(const ResponseBounds *bounds);

// Test seam: the connect and idle-read time-out of later connections, in
// milliseconds; a value of 0 or less restores the defaults above.
void URLConnectionSetTimeoutForTesting(int milliseconds);

#endif  // SUPPORT_URLCONNECTION_H_
