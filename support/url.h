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

// True when reference is relative in the web's sense (RFC 3986): it names no
// scheme ("http:", "mailto:") and its first segment holds no ':', so that
// "/a", "../a", "a/b", "//host/a" and "?q" are relative and "host:81/a" is not.
bool URLIsRelativeReference(const char *reference);

// The address that reference names when read against base, as the web resolves
// links (RFC 3986, section 5): dot segments removed and any fragment dropped, with
// the scheme prefix spelled out ("http://host/a/c"). base is an address as
// URLNewAbsolute takes it (without a prefix it is plain HTTP). A reference with a
// scheme prefix of its own is returned as it is, fragment dropped. The text is
// the caller's to free; NULL when reference names another scheme.
char *URLResolveReference(const char *base, const char *reference);

// Releases the record's texts.
void URLDispose(url *u);

#endif  // SUPPORT_URL_H_
