// The Solaris form of the reentrant host lookup, for the Solaris build: it returns
// the filled entry, or NULL with *h_errnop set when the name is not found. Built
// here over the Linux form, whose result it reports the Solaris way.
#ifndef SUPPORT_SOLARIS_NETDB_H_
#define SUPPORT_SOLARIS_NETDB_H_

#include <netdb.h>

struct hostent *gethostbyname_r(const char *name, struct hostent *result, char *buffer, int buflen,
                                int *h_errnop);

#endif  // SUPPORT_SOLARIS_NETDB_H_
