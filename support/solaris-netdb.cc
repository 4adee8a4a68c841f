/*
 * Calls the lookup form that returns an error code and hands the entry back through found, and
 * turns a nonzero code into errno with NULL.
 */
#include "support/solaris-netdb.h"

#include <errno.h>
#include <stddef.h>

struct hostent *gethostbyname_r(const char *name, struct hostent *result, char *buffer, int buflen,
                                int *h_errnop) {
  struct hostent *found = NULL;
  int error =
      ::gethostbyname_r(name, result, buffer, static_cast<size_t>(buflen), &found, h_errnop);
  if (error != 0) {
    errno = error;
    return NULL;
  }
  return found;
}
