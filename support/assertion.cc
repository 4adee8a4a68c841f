#include "support/assertion.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// The Linux report names the null pointer as its C headers expand NULL.
std::string AsLinuxPrintsIt(const char *conditionText) {
  static const char kNull[] = "NULL";
  static const char kExpanded[] = "((void *)0)";
  std::string text = conditionText;
  for (size_t at = text.find(kNull); at != std::string::npos; at = text.find(kNull, at)) {
    bool partOfName = (at > 0 && (isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                  text[at - 1] == '_')) ||
                      (at + 4 < text.size() && (isalnum(static_cast<unsigned char>(text[at + 4])) ||
                                                text[at + 4] == '_'));
    if (partOfName) {
      at += 4;
      continue;
    }
    text.replace(at, 4, kExpanded);
    at += sizeof(kExpanded) - 1;
  }
  return text;
}

const char *BaseName(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash == NULL ? path : slash + 1;
}

}  // namespace

void AssertionFailed(const char *conditionText, const char *file, int line,
                     const char *function) {
  fflush(stdout);
  if (kSolarisBuild) {
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", conditionText, BaseName(file),
            line);
  } else {
    fprintf(stderr, "%s: %s:%d: %s: Assertion `%s' failed.\n", program_invocation_short_name,
            BaseName(file), line, function, AsLinuxPrintsIt(conditionText).c_str());
  }
  fflush(stderr);
  abort();
}
