// For death tests of the record libraries: the regular expression that matches
// a failed condition's text as this build's assertion report prints it.
#ifndef SUPPORT_ASSERTION_TESTING_H_
#define SUPPORT_ASSERTION_TESTING_H_

#include <string.h>

#include <string>

#include "support/platform.h"

// linuxText is the condition as the Linux report shows it, with ((void *)0);
// the Solaris report spells that NULL.
inline std::string ConditionPattern(const char *linuxText) {
  static const char kExpandedNull[] = "((void *)0)";
  std::string text = linuxText;
  if (kSolarisBuild) {
    for (size_t at; (at = text.find(kExpandedNull)) != std::string::npos;) {
      text.replace(at, sizeof(kExpandedNull) - 1, "NULL");
    }
  }
  std::string pattern;
  for (char c : text) {
    if (strchr("()*+?.[]{}|^$\\", c) != NULL) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

#endif  // SUPPORT_ASSERTION_TESTING_H_
