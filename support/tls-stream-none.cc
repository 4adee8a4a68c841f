// The Solaris build's TLS layer: its C library cannot make a stdio stream over
// a TLS session, so secure addresses are refused with the reason.
#include "support/tls-stream.h"

bool TLSSessionOpen(int, const char *, int, const struct timespec &, TLSSession **session,
                    std::string *err) {
  *session = NULL;
  *err = "this build fetches http:// addresses only";
  return false;
}
