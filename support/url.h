// A web address split into what the HTTP client needs: the scheme, the server,
// the port and the full name for the request line. The schemes are plain HTTP
// and HTTP over TLS; the parse is textual: nothing is decoded, checked or looked
// up, and every input yields a filled record.
#ifndef SUPPORT_URL_H_
#define SUPPORT_URL_H_

// Filled by URLNewAbsolute or URLNewRelative; the three texts are the record's
// own copies, released by URLDispose.
typedef enum { kSchemeHttp, kSchemeHttps } urlScheme;

typedef struct {
  char *fullName;    // the address without the scheme prefix, e.g. "host:81/dir/page.html"
  char *serverName;  // before the first '/', without ":port"; at most 2047 characters
  char *fileName;    // after the first '/', or empty
  unsigned short port;
  urlScheme scheme;  // kSchemeHttps for an "https://" address, else kSchemeHttp
} url;

// The scheme prefixes, recognised in any letter case; an address without one is
// plain HTTP.
inline constexpr char kHttpPrefix[] = "http://";
inline constexpr char kHttpsPrefix[] = "https://";
inline constexpr unsigned short kDefaultHttpPort = 80;
inline constexpr unsigned short kDefaultHttpsPort = 443;
// Bytes of the working buffers for the server part and a composed relative
// address, terminating zero included.
inline constexpr int kUrlBufferLength = 2048;

// Fills u from path, an address with the "http://" or "https://" prefix or
// without one.
void URLNewAbsolute(url *u, const char *path);

// Fills u from path resolved against parent: an "http://" or "https://" address
// stands alone, a path beginning with '/' replaces parent's file part, and any
// other path replaces the last component of it; the result keeps parent's
// scheme. Dot segments are kept as they are.
void URLNewRelative(url *u, const url *parent, const char *path);

// Releases the record's texts.
void URLDispose(url *u);

#endif  // SUPPORT_URL_H_
