/*
 * Writes a failed condition's report to standard error in the format kSolarisBuild selects, then
 * aborts; the Linux format takes the program name from program_invocation_short_name and rewrites
 * standalone NULL.
 */
#include "support/assertion.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

bool IsNameCharacter(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The Linux report names the null pointer as its C headers expand NULL; NULL
// inside a longer name (NULL_NAME, IS_NULL) is left alone.
std::string AsLinuxPrintsIt(const char *conditionText) {
  static const std::string kNull = "NULL";
  static const std::string kExpanded = "((void *)0)";
  std::string text = conditionText;
  size_t at = 0;
  while ((at = text.find(kNull, at)) != std::string::npos) {
    size_t end = at + kNull.size();
    // In "NULL_NAME != NULL" the first NULL borders an underscore and is skipped, while the second
    // is replaced.
    bool partOfName = (at > 0 && IsNameCharacter(text[at - 1])) ||
                      (end < text.size() && IsNameCharacter(text[end]));
    if (partOfName) {
      at = end;
    } else {
      text.replace(at, kNull.size(), kExpanded);
      // Skipping past the inserted text keeps the search from rescanning it.
      at += kExpanded.size();
    }
  }
  return text;
}

const char *BaseName(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash == NULL ? path : slash + 1;
}

}  // namespace

void AssertionFailed(const char *conditionText, const char *file, int line, const char *function) {
  // Flushing stdout first puts earlier program output before the report when both streams share
  // one destination.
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
