// Resolving references, and the redirect targets made from them: any bytes as a
// base and a reference, parted by the first line feed. A resolved address never
// carries a fragment and comes back as it is when resolved again; one resolved
// from a relative reference has no dot segments where the reference gave the
// path, a path that begins with "/", and is its own base. An absolute reference comes back
// unchanged but for its fragment. A redirect to a relative reference goes to its resolution; any
// other goes where it says.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <strings.h>

#include <string>

#include "fuzz/fuzz-support.h"
#include "news/redirect-rule.h"
#include "support/url.h"

namespace {

bool hasHttpPrefix(const std::string &text) {
  return strncasecmp(text.c_str(), kHttpPrefix, sizeof kHttpPrefix - 1) == 0 ||
         strncasecmp(text.c_str(), kHttpsPrefix, sizeof kHttpsPrefix - 1) == 0;
}

// NULL is the empty text with a mark.
std::string resolved(const std::string &base, const std::string &reference, bool *none) {
  char *text = URLResolveReference(base.c_str(), reference.c_str());
  *none = text == NULL;
  std::string result = text == NULL ? "" : text;
  free(text);
  return result;
}

// The path of a resolved address: after "scheme://authority", before any query.
std::string pathOf(const std::string &address) {
  size_t start = address.find("//");
  start = start == std::string::npos ? 0 : address.find_first_of("/?", start + 2);
  if (start == std::string::npos || address[start] == '?') return "";
  return address.substr(start, address.find('?', start) - start);
}

bool hasDotSegment(const std::string &path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  size_t newline = input.find('\n');
  // The texts are C strings: each ends at its first zero byte.
  const std::string base = input.substr(0, newline).c_str();
  const std::string reference =
      newline == std::string::npos ? "" : input.substr(newline + 1).c_str();

  bool none;
  std::string address = resolved(base, reference, &none);
  if (hasHttpPrefix(reference)) {
    if (none || address != reference.substr(0, reference.find('#'))) {
      fuzzFault("an absolute reference changed: \"" + address + "\"");
    }
  } else if (URLIsRelativeReference(reference.c_str())) {
    if (none || !hasHttpPrefix(address)) fuzzFault("a relative reference gave no web address");
  }
  if (none) return 0;
  if (address.find('#') != std::string::npos) fuzzFault("a fragment in \"" + address + "\"");
  if (URLIsRelativeReference(reference.c_str()) && pathOf(address).compare(0, 1, "/") != 0) {
    fuzzFault("no path \"/\" in \"" + address + "\"");
  }
  std::string referencePath = reference.substr(0, reference.find_first_of("?#"));
  if (URLIsRelativeReference(reference.c_str()) && !referencePath.empty() &&
      hasDotSegment(pathOf(address))) {
    fuzzFault("a dot segment in \"" + address + "\"");
  }
  bool againNone;
  if (resolved(base, address, &againNone) != address || againNone) {
    fuzzFault("resolving \"" + address + "\" again changed it");
  }
  if (URLIsRelativeReference(reference.c_str()) &&
      (resolved(address, "", &againNone) != address || againNone)) {
    fuzzFault("\"" + address + "\" is not its own base");
  }

  std::string target = RedirectTarget(base.c_str(), reference.c_str());
  bool followsResolution = !reference.empty() && URLIsRelativeReference(reference.c_str());
  if (target != (followsResolution ? address : reference)) {
    fuzzFault("the redirect to \"" + reference + "\" goes to \"" + target + "\"");
  }
  return 0;
}
