// A web address split into what the HTTP client needs: the server, the port and
// the full name for the request line. Only the plain HTTP scheme is known, and
// the parse is textual: nothing is decoded, checked or looked up, and every
// input yields a filled record.
#ifndef SUPPORT_URL_H_
#define SUPPORT_URL_H_

// Filled by URLNewAbsolute or URLNewRelative; the three texts are the record's
// own copies, released by URLDispose.
typedef struct {
  char *fullName;    // the address without the scheme prefix, e.g. "host:81/dir/page.html"
  char *serverName;  // before the first '/', without ":port"; at most 2047 characters
  char *fileName;    // after the first '/', or empty
  unsigned short port;
} url;

// The scheme prefix, recognised in any letter case.
inline constexpr char kHttpPrefix[] = "http://";
inline constexpr unsigned short kDefaultHttpPort = 80;
// Bytes of the working buffers for the server part and a composed relative
// address, terminating zero included.
inline constexpr int kUrlBufferLength = 2048;

// Fills u from path, an address with or without the "http://" prefix.
void URLNewAbsolute(url *u, const char *path);

// Fills u from path resolved against parent: an "http://" address stands alone,
// a path beginning with '/' replaces parent's file part, and any other path
// replaces the last component of it. Dot segments are kept as they are.
void URLNewRelative(url *u, const url *parent, const char *path);

// Releases the record's texts.
void URLDispose(url *u);

#endif  // SUPPORT_URL_H_
