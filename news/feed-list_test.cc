/*
 * Tests the feed-list helpers through tables of inputs and expected results. The helpers covered
 * decide which arguments name local files, turn a file or home-folder argument into a path, check
 * whether a plain argument is an existing regular file in the working folder, and turn text lists
 * and OPML documents into name and address entries. Each case streams its input into the failure
 * message, so a failure names the argument or document that caused it. One test moves into a
 * temporary folder and moves back before it ends, because the other tests share the process's
 * working folder.
 */
#include "news/feed-list.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// The cases expect the scheme to match in any letter case, and a leading '/', './', '../' or '~/'
// to mark a local file. A bare name, a '~name' form, a web address and the empty argument do not.
TEST(FeedListTest, TellsLocalFilesFromWebAddresses) {
  const struct {
    const char *argument;
    bool local;
  } cases[] = {
      {"file:///home/ann/feeds.txt", true},
      {"FILE:///feeds.txt", true},
      {"/srv/feeds.opml", true},
      {"./feeds.txt", true},
      {"../lists/feeds.txt", true},
      {"~/feeds.txt", true},
      {"feeds.txt", false},
      {"host/feeds.txt", false},
      {".feeds", false},
      {"~ann/feeds.txt", false},
      {"http://host/x", false},
      {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(IsLocalSource(c.argument), c.local) << c.argument;
}

TEST(FeedListTest, FindsTheFileALocalArgumentNames) {
  const struct {
    const char *argument;
    const char *home;
    bool ok;
    // On failure only a prefix of the error is compared, so the message may go on after the quoted
    // host or the phrase.
    const char *path;  // or the start of the error
  } cases[] = {
      {"file:///lists/My%20Feeds.txt", NULL, true, "/lists/My Feeds.txt"},
      {"file://localhost/lists/a.opml", NULL, true, "/lists/a.opml"},
      {"File://LOCALHOST/a%2", NULL, true, "/a%2"},
      {"file://", NULL, true, "/"},
      {"file://elsewhere/a.opml", NULL, false,
       "a file address names this machine, not \"elsewhere\""},
      {"~/news/feeds.txt", "/home/ann", true, "/home/ann/news/feeds.txt"},
      {"~/feeds.txt", NULL, false, "no home folder"},
      {"../feeds.txt", "/home/ann", true, "../feeds.txt"},
  };
  for (const auto &c : cases) {
    std::string path, err;
    // ASSERT rather than EXPECT, so that a wrong result stops before reading a path or an error
    // that was never filled.
    ASSERT_EQ(LocalSourcePath(c.argument, c.home, &path, &err), c.ok) << c.argument;
    if (c.ok) {
      EXPECT_EQ(path, c.path) << c.argument;
    } else {
      // rfind starting at position 0 can only match at the very start of err, so a result of 0
      // means err begins with the expected text; any other result is npos.
      EXPECT_EQ(err.rfind(c.path, 0), 0u) << c.argument << ": " << err;
    }
  }
}

// A fresh mkdtemp folder ensures that relative names such as lists/mine.opml can only match what
// this test creates. The old working folder is saved first so it can be restored.
TEST(FeedListTest, KnowsWhenAWebAddressIsAlsoAFileHere) {
  char folder[] = "/tmp/feed-list-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder), 0);
  ASSERT_EQ(mkdir("lists", 0700), 0);
  // An empty file is enough, since the expectations only ask whether the name is a regular file.
  FILE *out = fopen("lists/mine.opml", "w");
  ASSERT_NE(out, nullptr);
  fclose(out);
  EXPECT_TRUE(NamesLocalFile("lists/mine.opml"));
  EXPECT_FALSE(NamesLocalFile("lists"));  // a folder
  EXPECT_FALSE(NamesLocalFile("lists/other.opml"));
  EXPECT_FALSE(NamesLocalFile(""));
  // Files are removed in reverse order of creation, because rmdir only removes an empty folder.
  unlink("lists/mine.opml");
  rmdir("lists");
  ASSERT_EQ(chdir(here), 0);
  rmdir(folder);
}

// Reduces the entries to their addresses, so a whole list compares in one expectation and prints
// in full on failure.
std::vector<std::string> Addresses(const std::vector<FeedListEntry> &feeds) {
  std::vector<std::string> addresses;
  for (const FeedListEntry &feed : feeds) addresses.push_back(feed.address);
  return addresses;
}

// Each line splits at its first colon, and the rest, trimmed of blanks and the carriage return, is
// the address. "A: B: host/x.xml" therefore gives "B: host/x.xml", and lines without a colon are
// skipped.
TEST(FeedListTest, ReadsTextListsLineByLine) {
  const struct {
    const char *document;
    std::vector<std::string> addresses;
  } cases[] = {
      {"World: host/world.xml\r\nWorld :   host/w2.xml\nno colon here\n\nA: B: host/x.xml\n",
       {"host/world.xml", "host/w2.xml", "B: host/x.xml"}},
      {"", {}},
      {"no colon at all\n", {}},
      // Markup that is not OPML stays text, as an error page read as the list does.
      {"<html><body>Moved: host/a.xml</body></html>\n", {"host/a.xml</body></html>"}},
  };
  for (const auto &c : cases) {
    std::vector<FeedListEntry> feeds;
    std::string err;
    // Text lists are expected never to fail, even when empty; only the entries differ, and none
    // carries a name.
    EXPECT_TRUE(ParseFeedList(c.document, &feeds, &err)) << c.document;
    EXPECT_EQ(Addresses(feeds), c.addresses) << c.document;
    for (const FeedListEntry &feed : feeds) EXPECT_EQ(feed.name, "");
  }
}

// Entries come from outlines at any depth, in document order. The expected results show that text
// is preferred over title for the name, entities and numeric references are decoded to UTF-8, the
// address is trimmed, outlines without a non-blank feed address are skipped, and the lower-case
// xmlurl attribute still counts.
TEST(FeedListTest, ReadsEveryOutlineWithAFeedAddressInDocumentOrder) {
  const std::string document =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- exported by hand -->\n"
      "<!DOCTYPE opml>\n"
      "<opml version=\"2.0\">\n"
      "<head><title>Mine</title></head>\n"
      "<body>\n"
      "  <outline text=\"Tides &amp; Harbours\">\n"
      "    <outline text=\"Harbour log\" xmlUrl=\"http://h.test/log.xml?a=1&amp;b=2\"/>\n"
      "    <outline text=\"Deeper\">\n"
      "      <outline title=\"Only a title\" xmlUrl=\" h.test/deep.xml \"/>\n"
      "    </outline>\n"
      "  </outline>\n"
      "  <outline text=\"No feed here\" htmlUrl=\"http://h.test/\"/>\n"
      "  <outline text=\"Blank\" xmlUrl=\"  \"/>\n"
      "  <outline text=\"&#201;t&#233; &lt;3\" title=\"not used\" xmlurl=\"h.test/ete.xml\"/>\n"
      "</body>\n"
      "</opml>\n";
  std::vector<FeedListEntry> feeds;
  std::string err;
  ASSERT_TRUE(ParseFeedList(document, &feeds, &err)) << err;
  // There are three entries. The folder outlines, the one with only htmlUrl, and the one with a
  // blank xmlUrl give none.
  ASSERT_EQ(feeds.size(), 3u);
  EXPECT_EQ(feeds[0].name, "Harbour log");
  EXPECT_EQ(feeds[0].address, "http://h.test/log.xml?a=1&b=2");
  EXPECT_EQ(feeds[1].name, "Only a title");
  EXPECT_EQ(feeds[1].address, "h.test/deep.xml");
  EXPECT_EQ(feeds[2].name, "\xC3\x89t\xC3\xA9 <3");
  EXPECT_EQ(feeds[2].address, "h.test/ete.xml");
}

// The second outline is never closed, so </body> arrives where </outline> was due. Column 3 is
// where the tag name starts after "</".
TEST(FeedListTest, KeepsTheFeedsBeforeAnOpmlError) {
  const std::string document =
      "<opml version=\"1.0\"><body>\n"
      "<outline text=\"A\" xmlUrl=\"h.test/a.xml\"/>\n"
      "<outline text=\"B\" xmlUrl=\"h.test/b.xml\">\n"
      "</body></opml>\n";
  std::vector<FeedListEntry> feeds;
  std::string err;
  // A false result still leaves the entries read before the error in feeds.
  EXPECT_FALSE(ParseFeedList(document, &feeds, &err));
  EXPECT_EQ(Addresses(feeds), (std::vector<std::string>{"h.test/a.xml", "h.test/b.xml"}));
  EXPECT_EQ(err, "XML error at line 4, column 3: mismatched tag");
}

TEST(FeedListTest, ReadsAListFromAStream) {
  std::string document = "<opml><body><outline text=\"T\" xmlUrl=\"h.test/t.xml\"/></body></opml>";
  // fmemopen serves the string's own bytes as a stream, so document must outlive body, which is
  // closed before the result is checked.
  FILE *body = fmemopen(&document[0], document.size(), "r");
  ASSERT_NE(body, nullptr);
  std::vector<FeedListEntry> feeds;
  std::string err;
  EXPECT_TRUE(ReadFeedList(body, &feeds, &err));
  fclose(body);
  EXPECT_EQ(Addresses(feeds), std::vector<std::string>{"h.test/t.xml"});
}

}  // namespace
