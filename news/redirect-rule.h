// Which redirect answers the news tool follows to their Location, and how many
// times in one fetch: the one-at-a-time fetch and the threads that fetch ahead
// of it must follow the same.
#ifndef NEWS_REDIRECT_RULE_H_
#define NEWS_REDIRECT_RULE_H_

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

#endif  // NEWS_REDIRECT_RULE_H_
