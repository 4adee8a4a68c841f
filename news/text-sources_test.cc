/*
 * Tests the choice of text sources for combinations of named texts and servers. Also tests the
 * opening of local texts, with the error wording for a missing file, a directory and a file
 * address that names another host.
 */
#include "news/text-sources.h"

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

namespace {

constexpr char kBuild[] = "news.build:8080";
constexpr char kBuildDesk[] = "http://news.build:8080/newsdesk/";

TEST(TextSourcesTest, TakesTheTextsNotNamedFromTheRightServerOrNone) {
  const std::string runTimeDesk = "http://127.0.0.1:9000/newsdesk/";
  const std::string build = kBuildDesk;
  // Each case pairs what the user named, always with kBuild as the build's server, with the three
  // expected sources; "" means that text is not read at all.
  const struct {
    NamedTexts named;
    TextSources expected;
  } cases[] = {
      // Nothing named: the build's desk, as ever.
      {{NULL, NULL, NULL, NULL, kBuild},
       {build + "welcome.txt", build + "stop-words.txt", build + "rss-feeds.txt"}},
      // A web list leaves the other two to the build's server.
      {{"host.test/mine.txt", NULL, NULL, NULL, kBuild},
       {build + "welcome.txt", build + "stop-words.txt", "host.test/mine.txt"}},
      // A server named at run time serves everything not named.
      {{NULL, NULL, NULL, "127.0.0.1:9000", kBuild},
       {runTimeDesk + "welcome.txt", runTimeDesk + "stop-words.txt",
        runTimeDesk + "rss-feeds.txt"}},
      {{NULL, NULL, NULL, "https://desk.test", kBuild},
       {"https://desk.test/newsdesk/welcome.txt", "https://desk.test/newsdesk/stop-words.txt",
        "https://desk.test/newsdesk/rss-feeds.txt"}},
      // A local list asks no server unless one is named at run time.
      {{"./mine.opml", NULL, NULL, NULL, kBuild}, {"", "", "./mine.opml"}},
      {{"file:///lists/mine.txt", NULL, "~/stop.txt", NULL, kBuild},
       {"", "~/stop.txt", "file:///lists/mine.txt"}},
      {{"~/mine.opml", NULL, NULL, "127.0.0.1:9000", kBuild},
       {runTimeDesk + "welcome.txt", runTimeDesk + "stop-words.txt", "~/mine.opml"}},
      // Texts named are read as named, whatever the list.
      {{"./mine.opml", "/etc/motd", "host.test/stop.txt", NULL, kBuild},
       {"/etc/motd", "host.test/stop.txt", "./mine.opml"}},
  };
  // All three fields are checked for every case, and the named feed list, or "(none)", labels any
  // failure.
  for (const auto &c : cases) {
    TextSources sources = ChooseTextSources(c.named);
    const char *list = c.named.feedList == NULL ? "(none)" : c.named.feedList;
    EXPECT_EQ(sources.welcome, c.expected.welcome) << list;
    EXPECT_EQ(sources.stopWords, c.expected.stopWords) << list;
    EXPECT_EQ(sources.feedList, c.expected.feedList) << list;
  }
}

TEST(TextSourcesTest, OpensLocalTextsOrSaysWhyNot) {
  // mkdtemp replaces the XXXXXX in place, so folder then holds the real directory, used below as
  // home.
  char folder[] = "/tmp/text-sources-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string file = std::string(folder) + "/stop.txt";
  FILE *out = fopen(file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  fputs("the\n", out);
  fclose(out);

  std::string err;
  // "~/" resolves under home, here folder, so this opens the file just written and shows the
  // success path.
  FILE *text = OpenLocalText("~/stop.txt", folder, &err);
  ASSERT_NE(text, nullptr) << err;
  char line[16] = "";
  EXPECT_NE(fgets(line, sizeof line, text), nullptr);
  EXPECT_STREQ(line, "the\n");
  fclose(text);

  // Each failure must give NULL with err set. err is reused across cases, so each check also shows
  // the message is written anew, not appended.
  const struct {
    std::string source;
    const char *why;
  } failures[] = {
      {std::string(folder) + "/missing.txt", "no such file or directory"},
      {std::string("file://") + folder, "is a directory"},
      {"file://elsewhere/stop.txt", "a file address names this machine, not \"elsewhere\""},
  };
  for (const auto &f : failures) {
    EXPECT_EQ(OpenLocalText(f.source.c_str(), folder, &err), nullptr) << f.source;
    EXPECT_EQ(err, f.why) << f.source;
  }
  // The file goes before the folder, because rmdir removes only an empty directory.
  unlink(file.c_str());
  rmdir(folder);
}

}  // namespace
