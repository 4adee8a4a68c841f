/*
 * Checks the URL helpers against tables of inputs and expected results: each case fills a record
 * with URLNewAbsolute or URLNewRelative, compares its fields, then releases it with URLDispose. A
 * parent record must stay alive until URLNewRelative returns; it is disposed only afterwards.
 * URLResolveReference results are freed by the test, and a NULL result stands for a reference in
 * another scheme. The dot-segment rule is also checked against a literal step-by-step copy of it
 * on many random paths. A timing test makes sure the cost of very long paths grows only with their
 * length.
 */
#include "support/url.h"

#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <utility>

#include "gtest/gtest.h"

namespace {

// The three texts and the port a record must hold; the scheme is compared separately where a test
// cares about it.
struct Expected {
  const char *fullName;
  const char *serverName;
  const char *fileName;
  unsigned short port;
};

// The context is printed with every failure, so a failing table row names its own input.
void ExpectUrl(const url &u, const Expected &e, const std::string &context) {
  EXPECT_STREQ(u.fullName, e.fullName) << context;
  EXPECT_STREQ(u.serverName, e.serverName) << context;
  EXPECT_STREQ(u.fileName, e.fileName) << context;
  EXPECT_EQ(u.port, e.port) << context;
}

TEST(URLNewAbsoluteTest, SplitsServerPortAndFile) {
  struct Case {
    const char *path;
    Expected expected;
  } cases[] = {
      {"host/a/b.html", {"host/a/b.html", "host", "a/b.html", 80}},
      {"http://host/a/b.html", {"host/a/b.html", "host", "a/b.html", 80}},
      {"HTTP://host/a/b.html", {"host/a/b.html", "host", "a/b.html", 80}},
      {"hTtP://host/a/b.html", {"host/a/b.html", "host", "a/b.html", 80}},
      {"host:81/x", {"host:81/x", "host", "x", 81}},
      {"host", {"host", "host", "", 80}},
      {"host/", {"host/", "host", "", 80}},
      {"host:", {"host:", "host", "", 80}},
      {"host:abc", {"host:abc", "host", "", 80}},
      {"host: 8080/x", {"host: 8080/x", "host", "x", 8080}},
      {"host:82abc/x", {"host:82abc/x", "host", "x", 82}},
      {"host:65617/x", {"host:65617/x", "host", "x", 81}},
      {"host:1:2/x", {"host:1:2/x", "host", "x", 1}},
      {"", {"", "", "", 80}},
      {"http://", {"", "", "", 80}},
      {"ftp://host/x", {"ftp://host/x", "ftp", "/host/x", 80}},
      {"host/a?q=1#top", {"host/a?q=1#top", "host", "a?q=1#top", 80}},
      {"host?page=2", {"host/?page=2", "host", "?page=2", 80}},
      {"http://host:81?q/r", {"host:81/?q/r", "host", "?q/r", 81}},
      {"host/a:90/b", {"host/a:90/b", "host", "a:90/b", 80}},
      {"http://http://host", {"http://host", "http", "/host", 80}},
  };
  // The record is disposed in every round, so each round starts from a fresh fill.
  for (const Case &c : cases) {
    url u;
    URLNewAbsolute(&u, c.path);
    ExpectUrl(u, c.expected, c.path);
    URLDispose(&u);
  }
}

// The server part is copied into a 2048-byte buffer, so only 2047 's' are kept and ":81" falls
// beyond the cut, giving the default port. fullName and fileName come from the whole input and
// stay intact.
TEST(URLNewAbsoluteTest, CutsALongServerPartTo2047Characters) {
  std::string server(3000, 's');
  std::string path = server + ":81/f";
  url u;
  URLNewAbsolute(&u, path.c_str());
  EXPECT_EQ(std::string(u.serverName), std::string(2047, 's'));
  EXPECT_EQ(u.port, 80) << "the port lies beyond the cut";
  EXPECT_EQ(std::string(u.fullName), path);
  EXPECT_STREQ(u.fileName, "f");
  URLDispose(&u);

  // Here 2040 characters plus ":81" fit within the buffer, so the port is read.
  path = std::string(2040, 's') + ":81/f";
  URLNewAbsolute(&u, path.c_str());
  EXPECT_EQ(std::string(u.serverName), std::string(2040, 's'));
  EXPECT_EQ(u.port, 81);
  URLDispose(&u);
}

TEST(URLNewRelativeTest, ResolvesAgainstTheParent) {
  struct Case {
    const char *parent;
    const char *path;
    Expected expected;
  } cases[] = {
      {"host/a/b.html", "c.html", {"host/a/c.html", "host", "a/c.html", 80}},
      {"host/a/b.html", "/c.html", {"host/c.html", "host", "c.html", 80}},
      {"host/a/b.html", "../c.html", {"host/a/../c.html", "host", "a/../c.html", 80}},
      {"host/a/b.html", "", {"host/a/", "host", "a/", 80}},
      {"host:81/a/b.html", "c.html", {"host:81/a/c.html", "host", "a/c.html", 81}},
      {"host", "c.html", {"host/c.html", "host", "c.html", 80}},
      {"host", "/c.html", {"host/c.html", "host", "c.html", 80}},
      {"host/a/", "c", {"host/a/c", "host", "a/c", 80}},
      {"host/a/b.html", "http://other:90/x", {"other:90/x", "other", "x", 90}},
      {"host/a/b.html", "HTTP://other/x", {"other/x", "other", "x", 80}},
      {"host/a/b.html", "ftp://other/x", {"host/a/ftp://other/x", "host", "a/ftp://other/x", 80}},
  };
  for (const Case &c : cases) {
    url parent;
    URLNewAbsolute(&parent, c.parent);
    url u;
    URLNewRelative(&u, &parent, c.path);
    ExpectUrl(u, c.expected, std::string(c.parent) + " + " + c.path);
    // The parent must come out unchanged by URLNewRelative.
    EXPECT_STREQ(parent.fullName, c.parent) << "the parent is only read";
    URLDispose(&u);
    URLDispose(&parent);
  }
}

// parent NULL: the address alone; otherwise path resolved against parent.
TEST(URLSchemeTest, HttpsAddressesAndTheLinksUnderThem) {
  struct Case {
    const char *parent;
    const char *path;
    urlScheme scheme;
    Expected expected;
  } cases[] = {
      {NULL, "https://host/a/b.html", kSchemeHttps, {"host/a/b.html", "host", "a/b.html", 443}},
      {NULL, "HtTpS://host:8443/x", kSchemeHttps, {"host:8443/x", "host", "x", 8443}},
      {NULL, "https://", kSchemeHttps, {"", "", "", 443}},
      {NULL, "http://host/x", kSchemeHttp, {"host/x", "host", "x", 80}},
      {NULL, "host/x", kSchemeHttp, {"host/x", "host", "x", 80}},
      {NULL, "httpss://host/x", kSchemeHttp, {"httpss://host/x", "httpss", "/host/x", 80}},
      {"https://host/a/b.html", "c.html", kSchemeHttps, {"host/a/c.html", "host", "a/c.html", 443}},
      {"https://host:8443/a/b", "/c", kSchemeHttps, {"host:8443/c", "host", "c", 8443}},
      {"https://host/a/b.html", "http://other/x", kSchemeHttp, {"other/x", "other", "x", 80}},
      {"http://host/a/b.html", "HTTPS://other/x", kSchemeHttps, {"other/x", "other", "x", 443}},
      {"http://host/a/b.html", "c.html", kSchemeHttp, {"host/a/c.html", "host", "a/c.html", 80}},
  };
  for (const Case &c : cases) {
    std::string context = std::string(c.parent ? c.parent : "") + " + " + c.path;
    url parent;
    url u;
    // The parent is filled only in the relative branch. It can be disposed at once because u holds
    // its own copies of the texts.
    if (c.parent == NULL) {
      URLNewAbsolute(&u, c.path);
    } else {
      URLNewAbsolute(&parent, c.parent);
      URLNewRelative(&u, &parent, c.path);
      URLDispose(&parent);
    }
    ExpectUrl(u, c.expected, context);
    EXPECT_EQ(u.scheme, c.scheme) << context;
    URLDispose(&u);
  }
}

// "host/dir/" is 9 characters and the composed address is cut to 2047 characters, so 2047 - 9 =
// 2038 'p' remain.
TEST(URLNewRelativeTest, CutsTheComposedAddressTo2047Characters) {
  url parent;
  URLNewAbsolute(&parent, "host/dir/page");
  std::string path(3000, 'p');
  url u;
  URLNewRelative(&u, &parent, path.c_str());
  std::string expected = "host/dir/" + std::string(2047 - 9, 'p');
  EXPECT_EQ(std::string(u.fullName), expected);
  URLDispose(&u);
  URLDispose(&parent);
}

// The examples of RFC 3986, section 5.4, on the base "http://a/b/c/d;p?q", and
// what a base without a scheme prefix or with a fragment gives.
TEST(URLResolveReferenceTest, ResolvesAsTheWebDoes) {
  // Beyond the standard examples, the table shows the following. A base without a prefix is plain
  // HTTP. A base fragment is ignored. A reference with its own prefix keeps its spelling and dot
  // segments and loses only its fragment. "mailto:" gives NULL.
  struct Case {
    const char *base;
    const char *reference;
    const char *expected;  // NULL: not resolved
  } cases[] = {
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g/"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", "g#s", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "../..", "http://a/"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
      {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g"},
      {"http://a/b/c/d;p?q", "./g/.", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "g/./h", "http://a/b/c/g/h"},
      {"http://a/b/c/d;p?q", "g/../h", "http://a/b/c/h"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      {"http://a/b/c/d;p?q", "g?y/./x", "http://a/b/c/g?y/./x"},
      {"127.0.0.1:81/feeds/rss.xml", "../rss", "http://127.0.0.1:81/rss"},
      {"HTTPS://host/a/b", "/feeds/rss.xml", "https://host/feeds/rss.xml"},
      {"https://host", "x", "https://host/x"},
      {"http://host/a#top", "#other", "http://host/a"},
      {"http://host/a", "HTTP://other/./b#f", "HTTP://other/./b"},
      {"http://host/a", "https://other/b", "https://other/b"},
      {"http://host/a", "mailto:someone@host", NULL},
      // An empty path is "/", wherever it comes from.
      {"http://example.com", "?page=2", "http://example.com/?page=2"},
      {"example.com", "?page=2", "http://example.com/?page=2"},
      {"https://example.com:8443", "?page=2", "https://example.com:8443/?page=2"},
      {"http://example.com?page=1", "?page=2", "http://example.com/?page=2"},
      {"http://example.com", "", "http://example.com/"},
      {"http://example.com", "#top", "http://example.com/"},
      {"http://example.com", "g", "http://example.com/g"},
      {"http://example.com", "./g?x", "http://example.com/g?x"},
      {"http://example.com", "..", "http://example.com/"},
      {"http://example.com/", "?q", "http://example.com/?q"},
      {"http://a/b", "//other?q", "http://other/?q"},
      {"http://a/b", "//other", "http://other/"},
  };
  for (const Case &c : cases) {
    char *resolved = URLResolveReference(c.base, c.reference);
    std::string context = std::string(c.base) + " + " + c.reference;
    if (c.expected == NULL) {
      EXPECT_EQ(resolved, nullptr) << context;
    } else {
      // ASSERT stops the test before EXPECT_STREQ could read a NULL result.
      ASSERT_NE(resolved, nullptr) << context;
      EXPECT_STREQ(resolved, c.expected) << context;
    }
    // free accepts NULL, so the result is freed whether or not it resolved.
    free(resolved);
  }
}

// RFC 3986, section 5.2.4, word for word: the input is cut from the front.
std::string LiteralRemoveDotSegments(std::string input) {
  // Each step moves a prefix from input to output or drops it, so the loop ends once input is
  // empty.
  std::string output;
  while (!input.empty()) {
    if (input.compare(0, 3, "../") == 0) {
      input.erase(0, 3);
    } else if (input.compare(0, 2, "./") == 0) {
      input.erase(0, 2);
    } else if (input.compare(0, 3, "/./") == 0) {
      // Only "/." is erased; the remaining '/' starts the next segment.
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.compare(0, 4, "/../") == 0 || input == "/..") {
      // A bare "/.." becomes "/". Otherwise the slash of "/../" is kept as the start of what
      // follows.
      input = input.size() == 3 ? "/" : input.substr(3);
      size_t last = output.rfind('/');
      // Drops the last output segment together with its slash. For example, output "/b/c" with
      // input "/../g" leaves output "/b" and input "/g". If the output has no slash, the whole
      // output is cleared.
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // The search starts at 1, so a leading '/' stays with its segment.
      size_t next = input.find('/', 1);
      if (next == std::string::npos) next = input.size();
      output += input.substr(0, next);
      input.erase(0, next);
    }
  }
  return output;
}

// The fixed seed makes every run draw the same paths. '/' appears twice in the alphabet, so half
// the characters drawn are slashes. Each path starts with '/', so it replaces the base path "/b/c"
// entirely. An empty literal result is written as "/", matching the rule that an empty path is
// "/".
TEST(URLResolveReferenceTest, RemovesDotSegmentsAsTheLiteralRuleDoes) {
  std::mt19937 random(35);
  const char kAlphabet[] = "/./a";
  for (int round = 0; round < 20000; round++) {
    std::string path = "/";
    int length = static_cast<int>(random() % 14);
    for (int i = 0; i < length; i++) path += kAlphabet[random() % 4];
    if (path.compare(0, 2, "//") == 0) continue;  // a server part, not a path
    std::string expected = LiteralRemoveDotSegments(path);
    if (expected.empty()) expected = "/";
    char *resolved = URLResolveReference("http://h/b/c", path.c_str());
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved, "http://h" + expected) << path;
    free(resolved);
  }
}

// An xml:base of a feed may hold a path of any length.
TEST(URLResolveReferenceTest, LongPathsCostTimeInTheirLengthAlone) {
  std::string path;
  for (int i = 0; i < 200000; i++) path += "a/./";
  auto start = std::chrono::steady_clock::now();
  char *resolved = URLResolveReference("http://h/", path.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(strlen(resolved), strlen("http://h/") + 2 * 200000);
  EXPECT_LT(seconds, 0.5);
  free(resolved);
}

TEST(URLIsRelativeReferenceTest, TellsLinksFromAddresses) {
  const std::pair<const char *, bool> cases[] = {
      {"/a", true},        {"../a", true},       {"a/b", true},           {"//host/a", true},
      {"?q", true},        {"", true},           {"a/b:c", true},         {"http://h/a", false},
      {"mailto:x", false}, {"host:81/a", false}, {"127.0.0.1:80", false},
  };
  for (const auto &[reference, relative] : cases) {
    EXPECT_EQ(URLIsRelativeReference(reference), relative) << reference;
  }
}

}  // namespace
