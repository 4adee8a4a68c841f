// Fetches every address read from standard input, one a line, one after another
// over HTTP/1.0, and reads each body to its end: the time a program needs just to
// download the articles it indexes. Prints how many bodies and bytes it read.
//
//   fetchall < addresses
#include <stdio.h>
#include <string.h>

#include "support/url.h"
#include "support/urlconnection.h"

// Bytes of the body of address, or -1 when the server did not answer 200.
static long FetchBody(const char *address) {
  url u;
  URLNewAbsolute(&u, address);
  urlconnection urlconn;
  URLConnectionNew(&urlconn, &u);
  long bytes = -1;
  if (urlconn.responseCode == 200) {
    static char buffer[1 << 16];
    bytes = 0;
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, urlconn.dataStream)) > 0;) bytes += n;
  }
  URLConnectionDispose(&urlconn);
  URLDispose(&u);
  return bytes;
}

int main() {
  char address[4096];
  long bodies = 0, total = 0, failed = 0;
  while (fgets(address, sizeof address, stdin) != NULL) {
    address[strcspn(address, "\n")] = '\0';
    if (address[0] == '\0') continue;
    long bytes = FetchBody(address);
    if (bytes < 0) {
      failed++;
    } else {
      bodies++;
      total += bytes;
    }
  }
  printf("%ld bodies, %ld bytes, %ld failed\n", bodies, total, failed);
  return failed == 0 ? 0 : 1;
}
