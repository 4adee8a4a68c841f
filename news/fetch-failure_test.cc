/*
 * Checks the wording of fetch failures against fixed expectations. The first test builds, for each
 * row of a table, a zeroed urlconnection with only the fields the reasons draw on set, and
 * compares FetchFailure's result with the row's reason. The second test checks the item, file,
 * hint and whole-line wordings.
 */
#include "news/fetch-failure.h"

#include <string.h>

#include "gtest/gtest.h"

namespace {

TEST(FetchFailureTest, NamesWhyAnAnswerEndsAFetch) {
  // These are arrays rather than literals because the table's members that take them are char *.
  char found[] = "Found";
  char notFound[] = "Not Found";
  char empty[] = "";
  char target[] = "http://h.test/next";
  char certificate[] = "certificate refused: certificate has expired";
  const struct {
    int code;
    char *message;
    char *newUrl;
    const char *unreached;
    char *secureFailure;
    bool followable;
    int redirectsFollowed;
    // The reason FetchFailure must return. For example, a followable 302 after 10 followed
    // redirects reads "too many redirects (11)", while an unfollowable 303 reads as its bare
    // status, "303 Found".
    const char *reason;
  } cases[] = {
      {0, NULL, NULL, "connection refused", NULL, false, 0, "connection refused"},
      {0, NULL, NULL, "no such host", NULL, false, 3, "no such host"},
      {0, NULL, NULL, NULL, certificate, false, 0, certificate},
      {0, empty, NULL, NULL, NULL, false, 0, "no status line"},
      {404, notFound, NULL, NULL, NULL, false, 0, "404 Not Found"},
      {500, empty, NULL, NULL, NULL, false, 0, "500"},
      {303, found, target, NULL, NULL, false, 2, "303 Found"},
      {302, found, target, NULL, NULL, true, 10, "too many redirects (11)"},
      {302, found, NULL, NULL, NULL, true, 0, "302 Found without a Location"},
  };
  for (const auto &c : cases) {
    urlconnection urlconn;
    // Zeroed first, so every field the row leaves unset holds no leftover value.
    memset(&urlconn, 0, sizeof urlconn);
    urlconn.responseCode = c.code;
    urlconn.responseMessage = c.message;
    urlconn.newUrl = c.newUrl;
    urlconn.unreached = c.unreached;
    urlconn.secureFailure = c.secureFailure;
    EXPECT_EQ(FetchFailure(&urlconn, c.followable, c.redirectsFollowed), c.reason);
  }
}

TEST(FetchFailureTest, WordsTheOtherFailuresAndTheLine) {
  // The quotes inside the title come back as they are, not escaped.
  EXPECT_EQ(ItemWithoutLink("Tides \"today\""), "item \"Tides \"today\"\" has no link");
  // A reason in sentence case comes back starting in lower case, while "EOF", all capitals, keeps
  // its case.
  EXPECT_EQ(UnreadableFile("No such file or directory"), "no such file or directory");
  EXPECT_EQ(UnreadableFile("not a regular file"), "not a regular file");
  EXPECT_EQ(UnreadableFile("EOF"), "EOF");
  EXPECT_EQ(LocalFileHint("mine.opml"), "; for the file, write ./mine.opml");
  EXPECT_EQ(FailureLine("http://h.test:1/a.xml", "connection refused"),
            "feedscan: http://h.test:1/a.xml: connection refused\n");
}

}  // namespace
