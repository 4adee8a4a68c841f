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

std::string withoutScheme(const std::string &address) {
  const size_t prefix = sizeof kHttpPrefix - 1;
  bool hasPrefix =
      address.size() >= prefix && strncasecmp(address.c_str(), kHttpPrefix, prefix) == 0;
  return hasPrefix ? address.substr(prefix) : address;
}

// The full name, server name and file name that an address parses to.
void checkParsed(const url &u, const std::string &address) {
  const std::string fullName = withoutScheme(address);
  size_t slash = fullName.find('/');
  std::string server = fullName.substr(0, std::min(slash, kLongestPart));
  std::string serverName = server.substr(0, server.find(':'));
  std::string fileName = slash == std::string::npos ? "" : fullName.substr(slash + 1);
  if (u.fullName != fullName) fuzzFault("full name \"" + std::string(u.fullName) + "\"");
  if (u.serverName != serverName) fuzzFault("server name \"" + std::string(u.serverName) + "\"");
  if (u.fileName != fileName) fuzzFault("file name \"" + std::string(u.fileName) + "\"");
  if (server.find(':') == std::string::npos && u.port != kDefaultHttpPort) {
    fuzzFault("port " + std::to_string(u.port) + " without a colon");
  }
}

// The address that `path` names relative to a parent of that full name.
std::string composed(const std::string &parentFullName, const std::string &path) {
  if (withoutScheme(path) != path) return path;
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
  checkParsed(parent, parentText);
  url relative;
  URLNewRelative(&relative, &parent, path.c_str());
  checkParsed(relative, composed(parent.fullName, path));
  URLDispose(&relative);
  URLDispose(&parent);
  return 0;
}
