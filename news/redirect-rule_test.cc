#include "news/redirect-rule.h"

#include "gtest/gtest.h"

namespace {

TEST(RedirectTargetTest, ResolvesRelativeLocationsAgainstTheAddressAskedFor) {
  struct Case {
    const char *askedFor;
    const char *location;
    const char *target;
  } cases[] = {
      {"127.0.0.1:47613/newsdesk/old/feed.xml", "/newsdesk/feeds/rss.xml",
       "http://127.0.0.1:47613/newsdesk/feeds/rss.xml"},
      {"http://h/newsdesk/feeds/latest/index.xml", "../rss", "http://h/newsdesk/feeds/rss"},
      {"HTTPS://h:8443/a/b.html", "c.html?x=1#late", "https://h:8443/a/c.html?x=1"},
      {"http://h/a/b", "//other:81/x/./y", "http://other:81/x/y"},
      {"http://h/a/b?old", "?q", "http://h/a/b?q"},
      // As they stand: an address with a scheme prefix, fragment and all, one
      // that is no relative reference, and an empty one.
      {"h/a", "http://elsewhere/x/../y#f", "http://elsewhere/x/../y#f"},
      {"h/a", "https://elsewhere/x", "https://elsewhere/x"},
      {"h/a", "host:81/x", "host:81/x"},
      {"h/a", "127.0.0.1:81/x", "127.0.0.1:81/x"},
      {"h/a", "mailto:someone@h", "mailto:someone@h"},
      {"h/a", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RedirectTarget(c.askedFor, c.location), c.target)
        << c.location << " from " << c.askedFor;
  }
}

}  // namespace
