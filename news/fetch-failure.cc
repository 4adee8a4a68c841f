/*
 * Builds the reasons feedscan prints after an address on standard error: why a fetch failed, an
 * item with no link, an unreadable file, and a hint for a bare local name; FailureLine joins
 * address and reason into one line.
 */
#include "news/fetch-failure.h"

#include <ctype.h>

// The first check that applies wins. A followable code that still carries a new address means the
// redirect limit was reached, counting the one not taken: 5 followed gives "too many redirects
// (6)".
std::string FetchFailure(const urlconnection *urlconn, bool followable, int redirectsFollowed) {
  if (urlconn->unreached != NULL) return urlconn->unreached;
  if (urlconn->secureFailure != NULL) return urlconn->secureFailure;
  if (urlconn->responseCode == 0) return "no status line";
  if (followable && urlconn->newUrl != NULL) {
    return "too many redirects (" + std::to_string(redirectsFollowed + 1) + ")";
  }
  std::string status = std::to_string(urlconn->responseCode);
  if (urlconn->responseMessage != NULL && urlconn->responseMessage[0] != '\0') {
    status = status + " " + urlconn->responseMessage;
  }
  return followable ? status + " without a Location" : status;
}

std::string ItemWithoutLink(const char *title) {
  return "item \"" + std::string(title) + "\" has no link";
}

// "No such file" becomes "no such file", but a start of two capitals is kept as it is.
std::string UnreadableFile(const std::string &why) {
  std::string reason = why;
  // The system's reasons begin a sentence; here they follow a colon.
  if (reason.size() > 1 && isupper(static_cast<unsigned char>(reason[0])) &&
      islower(static_cast<unsigned char>(reason[1]))) {
    reason[0] = static_cast<char>(tolower(static_cast<unsigned char>(reason[0])));
  }
  return reason;
}

std::string LocalFileHint(const char *argument) {
  return "; for the file, write ./" + std::string(argument);
}

std::string FailureLine(const std::string &address, const std::string &reason) {
  return "feedscan: " + address + ": " + reason + "\n";
}
