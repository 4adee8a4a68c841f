// Web addresses: any bytes as a parent address and a path, parted by the first
// line feed. Both the absolute and the relative parse must give what the rules of
// the address syntax give when followed step by step on strings.
#include "support/url.h"

#include <stddef.h>
#include <stdint.h>
#include <strings.h>

#include <string>

#include "fuzz/fuzz-support.h"

namespace {

const size_t kLongestPart = kUrlBufferLength - 1;

// True when `address` begins with `prefix`, in any letter case.
bool hasPrefix(const std::string &address, const char *prefix, size_t length) {
  return address.size() >= length && strncasecmp(address.c_str(), prefix, length) == 0;
}

// The length of the scheme prefix that `address` begins with, or 0.
size_t schemePrefixLength(const std::string &address) {
  if (hasPrefix(address, kHttpPrefix, sizeof kHttpPrefix - 1)) return sizeof kHttpPrefix - 1;
  if (hasPrefix(address, kHttpsPrefix, sizeof kHttpsPrefix - 1)) return sizeof kHttpsPrefix - 1;
  return 0;
}

std::string withoutScheme(const std::string &address) {
  return address.substr(schemePrefixLength(address));
}

// The scheme that `address` names by its prefix, or `otherwise` without one.
urlScheme schemeOf(const std::string &address, urlScheme otherwise) {
  if (schemePrefixLength(address) == 0) return otherwise;
  return hasPrefix(address, kHttpsPrefix, sizeof kHttpsPrefix - 1) ? kSchemeHttps : kSchemeHttp;
}

// The scheme, full name, server name and file name that an address parses to:
// `address` is the address without its scheme prefix, and a query right after
// its server part gets the path "/" before it.
void checkParsed(const url &u, const std::string &address, urlScheme scheme) {
  std::string fullName = address;
  size_t serverEnd = fullName.find_first_of("/?");
  if (serverEnd != std::string::npos && fullName[serverEnd] == '?') {
    fullName.insert(serverEnd, "/");
  }
  size_t slash = fullName.find('/');
  std::string server = fullName.substr(0, std::min(slash, kLongestPart));
  std::string serverName = server.substr(0, server.find(':'));
  std::string fileName = slash == std::string::npos ? "" : fullName.substr(slash + 1);
  if (u.fullName != fullName) fuzzFault("full name \"" + std::string(u.fullName) + "\"");
  if (u.serverName != serverName) fuzzFault("server name \"" + std::string(u.serverName) + "\"");
  if (u.fileName != fileName) fuzzFault("file name \"" + std::string(u.fileName) + "\"");
  if (u.scheme != scheme) fuzzFault("scheme of \"" + fullName + "\"");
  const unsigned short defaultPort = scheme == kSchemeHttps ? kDefaultHttpsPort : kDefaultHttpPort;
  if (server.find(':') == std::string::npos && u.port != defaultPort) {
    fuzzFault("port " + std::to_string(u.port) + " without a colon");
  }
}

// The full name that `path`, without a scheme, names relative to a parent of
// that full name.
std::string composed(const std::string &parentFullName, const std::string &path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::string address = parentFullName;
  size_t slash = rooted ? address.find('/') : address.rfind('/');
  if (slash != std::string::npos) {
    address.resize(slash + 1);
    address += rooted ? path.substr(1) : path;
  } else {
    address += rooted ? path : "/" + path;
  }
  return address.substr(0, kLongestPart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  size_t newline = input.find('\n');
  // The texts are C strings: each ends at its first zero byte.
  const std::string parentText = input.substr(0, newline).c_str();
  const std::string path = newline == std::string::npos ? "" : input.substr(newline + 1).c_str();

  url parent;
  URLNewAbsolute(&parent, parentText.c_str());
  checkParsed(parent, withoutScheme(parentText), schemeOf(parentText, kSchemeHttp));
  url relative;
  URLNewRelative(&relative, &parent, path.c_str());
  if (schemePrefixLength(path) != 0) {
    checkParsed(relative, withoutScheme(path), schemeOf(path, kSchemeHttp));
  } else {
    checkParsed(relative, composed(parent.fullName, path), parent.scheme);
  }
  URLDispose(&relative);
  URLDispose(&parent);
  return 0;
}
