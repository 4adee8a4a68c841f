// Which redirect answers the news tool follows to their Location, where to, and
// how many times in one fetch, as the fetch plan applies them.
#ifndef NEWS_REDIRECT_RULE_H_
#define NEWS_REDIRECT_RULE_H_

#include <stdlib.h>

#include <string>

#include "support/url.h"

enum RedirectRule {
  kFollowAnyRedirect,   // 300 to 399: the configuration texts
  kFollowMovedOrFound,  // 301 and 302: feeds and articles
};

// Redirects followed for one fetch, so that a redirect loop ends; one more fails
// that fetch.
inline constexpr int kMaxRedirects = 10;

// True when rule follows an answer with this code (given a Location).
inline bool IsFollowed(RedirectRule rule, int responseCode) {
  if (rule == kFollowAnyRedirect) return responseCode >= 300 && responseCode <= 399;
  return responseCode == 301 || responseCode == 302;
}

// The address to fetch next when the answer for askedFor redirects to location:
// a location with a scheme prefix, or one that is not a relative reference (such
// as "host:81/x"), as it stands; a relative one ("/feeds/rss.xml", "../rss",
// "?q", "//host/x") resolved against askedFor as the web resolves links, without
// its fragment. An empty location stays empty.
inline std::string RedirectTarget(const char *askedFor, const char *location) {
  if (location[0] == '\0' || !URLIsRelativeReference(location)) return location;
  char *resolved = URLResolveReference(askedFor, location);
  if (resolved == NULL) return location;
  std::string target = resolved;
  free(resolved);
  return target;
}

#endif  // NEWS_REDIRECT_RULE_H_
