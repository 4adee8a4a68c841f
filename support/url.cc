#include "support/url.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

constexpr size_t kHttpPrefixLength = sizeof(kHttpPrefix) - 1;
constexpr size_t kHttpsPrefixLength = sizeof(kHttpsPrefix) - 1;

bool HasHttpPrefix(const char *path) {
  return strncasecmp(path, kHttpPrefix, kHttpPrefixLength) == 0;
}

bool HasHttpsPrefix(const char *path) {
  return strncasecmp(path, kHttpsPrefix, kHttpsPrefixLength) == 0;
}

char *CopyOf(const char *text, size_t length) {
  char *copy = static_cast<char *>(malloc(length + 1));
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Reads digits as a "%u" conversion does (leading white space, an optional
// sign) into port, keeping the low 16 bits; leaves port alone when no digit
// follows.
void ReadPort(const char *text, unsigned short *port) {
  while (isspace(static_cast<unsigned char>(*text))) text++;
  bool negative = *text == '-';
  if (*text == '+' || *text == '-') text++;
  if (!isdigit(static_cast<unsigned char>(*text))) return;
  unsigned short value = 0;
  for (; isdigit(static_cast<unsigned char>(*text)); text++) {
    value = static_cast<unsigned short>(value * 10 + (*text - '0'));
  }
  *port = negative ? static_cast<unsigned short>(-value) : value;
}

// Appends text to the zero-terminated buffer of kUrlBufferLength bytes,
// dropping whatever does not fit.
void AppendCut(char *buffer, const char *text) {
  size_t used = strlen(buffer);
  size_t room = kUrlBufferLength - 1 - used;
  size_t length = strnlen(text, room);
  memcpy(buffer + used, text, length);
  buffer[used + length] = '\0';
}

// Fills u from path, an address without its scheme prefix.
void FillWithoutPrefix(url *u, const char *path, urlScheme scheme) {
  memset(u, 0, sizeof(*u));
  u->scheme = scheme;
  u->port = scheme == kSchemeHttps ? kDefaultHttpsPort : kDefaultHttpPort;
  u->fullName = CopyOf(path, strlen(path));

  const char *slash = strchr(path, '/');
  u->fileName = slash == NULL ? CopyOf("", 0) : CopyOf(slash + 1, strlen(slash + 1));

  char server[kUrlBufferLength];
  size_t serverLength = slash == NULL ? strlen(path) : static_cast<size_t>(slash - path);
  if (serverLength > kUrlBufferLength - 1) serverLength = kUrlBufferLength - 1;
  memcpy(server, path, serverLength);
  server[serverLength] = '\0';
  char *colon = strchr(server, ':');
  if (colon != NULL) {
    ReadPort(colon + 1, &u->port);
    *colon = '\0';
  }
  u->serverName = CopyOf(server, strlen(server));
}

}  // namespace

void URLNewAbsolute(url *u, const char *path) {
  if (HasHttpsPrefix(path)) {
    FillWithoutPrefix(u, path + kHttpsPrefixLength, kSchemeHttps);
  } else {
    FillWithoutPrefix(u, HasHttpPrefix(path) ? path + kHttpPrefixLength : path, kSchemeHttp);
  }
}

void URLNewRelative(url *u, const url *parent, const char *path) {
  if (HasHttpPrefix(path) || HasHttpsPrefix(path)) {
    URLNewAbsolute(u, path);
    return;
  }
  char composed[kUrlBufferLength] = "";
  AppendCut(composed, parent->fullName);
  bool fromServer = path[0] == '/';
  char *cut = fromServer ? strchr(composed, '/') : strrchr(composed, '/');
  if (cut != NULL) {
    cut[1] = '\0';
    AppendCut(composed, fromServer ? path + 1 : path);
  } else {
    if (!fromServer) AppendCut(composed, "/");
    AppendCut(composed, path);
  }
  FillWithoutPrefix(u, composed, parent->scheme);
}

void URLDispose(url *u) {
  free(u->fullName);
  free(u->serverName);
  free(u->fileName);
}
