#include "support/url.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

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

// Fills u from path, an address without its scheme prefix. A query right after
// the server part ("host?q") has the empty path before it, which is "/": the
// server part never takes it in.
void FillWithoutPrefix(url *u, const char *path, urlScheme scheme) {
  memset(u, 0, sizeof(*u));
  u->scheme = scheme;
  u->port = scheme == kSchemeHttps ? kDefaultHttpsPort : kDefaultHttpPort;
  size_t serverEnd = strcspn(path, "/?");
  std::string withPath;
  if (path[serverEnd] == '?') {
    withPath = std::string(path, serverEnd) + "/" + (path + serverEnd);
    path = withPath.c_str();
  }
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

namespace {

// An address cut into the parts of RFC 3986, section 3; every part holds its
// delimiters but the scheme's (authority "//host:81", query "?q").
struct AddressParts {
  std::string scheme;  // "http" or "https", lower case
  std::string authority;
  std::string path;
  std::string query;
};

// Length of the scheme at the start of text ("mailto" of "mailto:x"), or 0.
size_t SchemeLength(const char *text) {
  if (!isalpha(static_cast<unsigned char>(text[0]))) return 0;
  size_t length = 1;
  while (isalnum(static_cast<unsigned char>(text[length])) || text[length] == '+' ||
         text[length] == '-' || text[length] == '.') {
    length++;
  }
  return text[length] == ':' ? length : 0;
}

// Splits what follows the scheme: authority, path and query; the fragment goes.
void SplitAfterScheme(const std::string &rest, AddressParts *parts) {
  std::string text = rest.substr(0, rest.find('#'));
  size_t pathStart = 0;
  if (text.compare(0, 2, "//") == 0) {
    pathStart = text.find_first_of("/?", 2);
    if (pathStart == std::string::npos) pathStart = text.size();
    parts->authority = text.substr(0, pathStart);
  }
  size_t queryStart = text.find('?', pathStart);
  if (queryStart == std::string::npos) queryStart = text.size();
  parts->path = text.substr(pathStart, queryStart - pathStart);
  parts->query = text.substr(queryStart);
}

// The base as the web sees it: a missing prefix means plain HTTP, and the server
// part always stands first.
AddressParts SplitBase(const char *base) {
  AddressParts parts;
  const char *rest = base;
  parts.scheme = "http";
  if (HasHttpsPrefix(base)) {
    parts.scheme = "https";
    rest = base + kHttpsPrefixLength;
  } else if (HasHttpPrefix(base)) {
    rest = base + kHttpPrefixLength;
  }
  SplitAfterScheme(std::string("//") + rest, &parts);
  return parts;
}

// RFC 3986, section 5.2.4, read from a moving start rather than cut from the
// front, so that a path of many segments costs time in its length alone.
std::string RemoveDotSegments(const std::string &input) {
  std::string output;
  size_t at = 0;
  auto startsWith = [&](const char *text) { return input.compare(at, strlen(text), text) == 0; };
  auto restIs = [&](const char *text) { return input.compare(at, std::string::npos, text) == 0; };
  while (at < input.size()) {
    if (startsWith("../")) {
      at += 3;
    } else if (startsWith("./") || startsWith("/./")) {
      at += 2;
    } else if (restIs("/.")) {
      output += '/';
      at = input.size();
    } else if (startsWith("/../") || restIs("/..")) {
      bool last = restIs("/..");
      at += 3;
      size_t lastSlash = output.rfind('/');
      output.erase(lastSlash == std::string::npos ? 0 : lastSlash);
      if (last) output += '/';
    } else if (restIs(".") || restIs("..")) {
      at = input.size();
    } else {
      size_t next = input.find('/', at + 1);
      if (next == std::string::npos) next = input.size();
      output.append(input, at, next - at);
      at = next;
    }
  }
  return output;
}

// RFC 3986, section 5.2.3.
std::string MergePaths(const AddressParts &base, const std::string &path) {
  if (!base.authority.empty() && base.path.empty()) return "/" + path;
  size_t last = base.path.rfind('/');
  return last == std::string::npos ? path : base.path.substr(0, last + 1) + path;
}

}  // namespace

bool URLIsRelativeReference(const char *reference) {
  if (SchemeLength(reference) > 0) return false;
  size_t segment = strcspn(reference, "/?#");
  return memchr(reference, ':', segment) == NULL;
}

char *URLResolveReference(const char *base, const char *reference) {
  if (HasHttpPrefix(reference) || HasHttpsPrefix(reference)) {
    size_t length = strcspn(reference, "#");
    return CopyOf(reference, length);
  }
  if (SchemeLength(reference) > 0) return NULL;
  AddressParts from = SplitBase(base);
  AddressParts ref;
  SplitAfterScheme(reference, &ref);
  AddressParts to;
  to.scheme = from.scheme;
  if (!ref.authority.empty()) {
    to.authority = ref.authority;
    to.path = RemoveDotSegments(ref.path);
    to.query = ref.query;
  } else {
    to.authority = from.authority;
    if (ref.path.empty()) {
      to.path = from.path;
      to.query = ref.query.empty() ? from.query : ref.query;
    } else {
      to.path = RemoveDotSegments(ref.path[0] == '/' ? ref.path : MergePaths(from, ref.path));
      to.query = ref.query;
    }
  }
  // An empty path is "/" (RFC 9110, section 4.2.3), so that a query never joins
  // the server part.
  if (to.path.empty()) to.path = "/";
  std::string resolved = to.scheme + ":" + to.authority + to.path + to.query;
  return CopyOf(resolved.c_str(), resolved.size());
}
