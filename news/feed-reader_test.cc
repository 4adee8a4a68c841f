/*
 * Tests ReadFeedItems end to end. Each document is served from a memory stream and read against a
 * fixed default feed address, and every item the handler receives is collected in order alongside
 * the result, the reason and the passed-over lines. Tables cover RSS and Atom rules, which links
 * get resolved, character encodings, reasons for missing items, the field bound, control
 * characters, and bounds on hostile documents. Read is the only path by which the tests reach the
 * reader, so every expected resolved link is worked out from its default address.
 */
#include "news/feed-reader.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/memory_stream_testing.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Items;

// The title and link point into the reader's own buffers, which live only for the call, so they
// are copied into strings here.
void Collect(const char *title, const char *link, void *items) {
  static_cast<Items *>(items)->emplace_back(title, link);
}

// complete is what ReadFeedItems returned; reason stays empty when the feed was read whole.
struct Reading {
  bool complete;
  std::string reason;
  Items items;
  std::vector<std::string> passedOver;
};

// The UTF-16 bytes of text, in either order.
std::string Utf16(const std::u16string &text, bool bigEndian) {
  std::string bytes;
  for (char16_t unit : text) {
    // Each code unit splits into a high and a low byte, and big-endian writes the high byte first.
    // A mark of 0xFEFF therefore becomes FE FF big-endian and FF FE little-endian.
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// The URL and the stream live only for this call; the collected items leave with the returned
// Reading.
Reading Read(const std::string &document, const char *charset = NULL,
             const char *feedAddress = "http://news.test/feeds/main.xml") {
  MemoryStream body(document);
  url feedURL;
  URLNewAbsolute(&feedURL, feedAddress);
  Reading reading;
  reading.complete = ReadFeedItems(body.file(), charset, &feedURL, Collect, &reading.items,
                                   &reading.reason, &reading.passedOver);
  URLDispose(&feedURL);
  return reading;
}

TEST(FeedReaderTest, RssKeepsItsRules) {
  struct Case {
    const char *document;
    Items items;
  };
  // Element names match in any letter case, and entities in text are decoded. The channel's own
  // title and link form no item, a link after the description still counts, and a prefixed
  // dc:title is not taken as the title. Among the guid items, F's guid is not a permanent address,
  // T's has no http scheme, and L already has a link.
  const Case cases[] = {
      {"<ITEM><Title>A</Title><LINK>host/a</LINK></ITEM>", {{"A", "host/a"}}},
      {"<rss><channel><title>Desk</title><link>host/</link>"
       "<item><title>Tom &amp; Jerry</title></item></channel></rss>",
       {{"Tom & Jerry", ""}}},
      {"<rss><item><title>A</title><description>x</description><link>L</link>"
       "<dc:title>no</dc:title></item></rss>",
       {{"A", "L"}}},
      // The text of a title stays as it is but for control characters, which
      // become blanks; a link loses its blanks.
      {"<rss><item><title> A\n</title><link>\n  http://h.test/a \t</link></item></rss>",
       {{" A ", "http://h.test/a"}}},
      // RSS 1.0: items beside the channel, in the default namespace.
      {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
       "xmlns=\"http://purl.org/rss/1.0/\"><channel><title>C</title></channel>"
       "<item rdf:about=\"x\"><title>One</title><link>http://h.test/1</link></item>"
       "<item><title>Two</title><link>http://h.test/2</link></item></rdf:RDF>",
       {{"One", "http://h.test/1"}, {"Two", "http://h.test/2"}}},
      // A guid that is a permanent address stands in for a missing link only.
      {"<rss><item><title>G</title><guid>http://h.test/g</guid></item>"
       "<item><title>F</title><guid isPermaLink=\"false\">http://h.test/f</guid></item>"
       "<item><title>T</title><guid>tag:h.test,2026:1</guid></item>"
       "<item><title>L</title><link>http://h.test/l</link><guid>http://h.test/x</guid></item>"
       "</rss>",
       {{"G", "http://h.test/g"}, {"F", ""}, {"T", ""}, {"L", "http://h.test/l"}}},
  };
  for (const Case &c : cases) {
    Reading reading = Read(c.document);
    EXPECT_TRUE(reading.complete) << c.document;
    EXPECT_EQ(c.items, reading.items) << c.document;
  }
}

TEST(FeedReaderTest, ResolvesOnlyLinksThatCannotBeAddressesAsTheyStand) {
  struct Case {
    const char *link;
    const char *expected;
  };
  // "host/a" has no scheme and none of the leading markers, so it is handed on unchanged. Links
  // starting with '/', './', '../' or '?' are resolved against the feed address; from the feed's
  // folder, ../c.html climbs to the site root. Blanks are trimmed before this choice. The last
  // case loses its fragment, and then the blanks that stood before the '#'.
  const Case cases[] = {
      {"host/a", "host/a"},
      {"http://other.test/a", "http://other.test/a"},
      {"/b/c.html", "http://news.test/b/c.html"},
      {"./c.html", "http://news.test/feeds/c.html"},
      {"../c.html", "http://news.test/c.html"},
      {"?page=2", "http://news.test/feeds/main.xml?page=2"},
      {" \n/padded\t", "http://news.test/padded"},
      {"./c.html \n #top", "http://news.test/feeds/c.html"},
  };
  for (const Case &c : cases) {
    Reading reading =
        Read(std::string("<rss><item><title>t</title><link>") + c.link + "</link></item></rss>");
    ASSERT_EQ(1u, reading.items.size());
    EXPECT_EQ(c.expected, reading.items[0].second) << c.link;
  }
  // Under an xml:base every relative reference is resolved, bases nesting.
  Reading based = Read(
      "<rss xml:base=\"http://base.test/x/\"><channel xml:base=\"y/\">"
      "<item><title>t</title><link>z.html</link></item></channel>"
      "<item><title>u</title><link>w.html</link></item></rss>");
  // z.html sits under two bases, with y/ read against the outer one. The second item lies outside
  // the channel, so only the rss element's base applies to it.
  Items expected = {{"t", "http://base.test/x/y/z.html"}, {"u", "http://base.test/x/w.html"}};
  EXPECT_EQ(expected, based.items);
}

// The first entry skips its edit link for the alternate one and ignores the later link. Its html
// title is decoded by the XML parser, then its tags are dropped, then the references it carried
// are decoded. The second entry's xhtml title keeps only its text, and its /deep/ base is resolved
// against the feed's base. The source element's title and link sit deeper than the entry's
// children, so they are ignored. An enclosure link is never chosen, which leaves the last item's
// link empty.
TEST(FeedReaderTest, ReadsAtomEntries) {
  const char atom[] =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://blog.test/posts/\">\n"
      " <title>Feed title</title><link href=\"http://blog.test/\"/>\n"
      " <entry><title type=\"html\">Rock &amp;amp; &lt;b&gt;roll&lt;/b&gt; &amp;#8217;s</title>\n"
      "  <link rel=\"edit\" href=\"/edit/1\"/><link rel=\"alternate\" href=\"one.html\"/>\n"
      "  <link href=\"second.html\"/><summary>s</summary></entry>\n"
      " <entry xml:base=\"/deep/\"><title type=\"xhtml\"><div xmlns=\"x\">An <b>xhtml</b> "
      "title</div></title>\n"
      "  <link href=\"two.html\"/><source><title>Other</title><link href=\"no\"/></source>"
      "</entry>\n"
      " <entry><title>\n   Plain  </title><link rel=\"alternate\" href=\"http://else.test/3\"/>"
      "</entry>\n"
      " <entry><title>No link</title><link rel=\"enclosure\" href=\"a.mp3\"/></entry>\n"
      "</feed>\n";
  Reading reading = Read(atom);
  EXPECT_TRUE(reading.complete);
  Items expected = {{"Rock & roll \xE2\x80\x99s", "http://blog.test/posts/one.html"},
                    {"An xhtml title", "http://blog.test/deep/two.html"},
                    {"Plain", "http://else.test/3"},
                    {"No link", ""}};
  EXPECT_EQ(expected, reading.items);

  // Atom 0.3: escaped HTML by mode and type; links resolved against the feed.
  Reading old = Read(
      "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><entry>"
      "<title type=\"text/html\" mode=\"escaped\">A &lt;i&gt;b&lt;/i&gt;</title>"
      "<link rel=\"alternate\" type=\"text/html\" href=\"host/a\"/></entry></feed>");
  // Unlike RSS, a scheme-less "host/a" is resolved here, since every relative reference in Atom
  // is.
  Items expectedOld = {{"A b", "http://news.test/feeds/host/a"}};
  EXPECT_EQ(expectedOld, old.items);
}

TEST(FeedReaderTest, ReadsEveryEncoding) {
  struct Case {
    std::string document;
    const char *charset;
    const char *title;
  };
  const std::string rss = "<rss><item><title>";
  const std::string end = "</title><link>l</link></item></rss>";
  // Each case pairs a document's bytes with the UTF-8 title expected after decoding. The GB2312
  // case shows that the document's declaration wins over a charset parameter that names something
  // else.
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + rss + "\xCD\xEE\xE2\xEE\xF1\xF2\xE8" +
           end,
       NULL, "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8"},
      {"<?xml version='1.0' encoding='KOI8-R'?>" + rss + "\xEE\xCF\xD7\xCF\xD3\xD4\xC9" + end, NULL,
       "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + rss + "caf\xE9" + end, NULL,
       "caf\xC3\xA9"},
      // The charset parameter counts when the document names nothing.
      {rss + "\xA4\xA2" + end, "ISO-8859-15", "\xE2\x82\xAC\xC2\xA2"},
      // Undeclared and not UTF-8: windows-1252.
      {rss + "\x93quoted\x94 caf\xE9" + end, NULL, "\xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9"},
      {rss + "caf\xC3\xA9" + end, NULL, "caf\xC3\xA9"},
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + rss + "\x93\xFA\x96\x7B" + end, NULL,
       "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"<?xml version=\"1.0\" encoding=\"GB2312\"?>" + rss + "\xD6\xD0\xCE\xC4" + end, "UTF-8",
       "\xE4\xB8\xAD\xE6\x96\x87"},
      // UTF-16 with its mark, the declaration naming it too.
      {Utf16(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><item><title>\u65E5\u672C"
             u"</title></item>",
             false),
       NULL, "\xE6\x97\xA5\xE6\x9C\xAC"},
      {Utf16(u"\uFEFF\n<item><title>\u00E9</title></item>", true), NULL, "\xC3\xA9"},
      // A declaration that names UTF-16 in single bytes is mistaken.
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + rss + "ok" + end, NULL, "ok"},
      // Blank lines before the declaration.
      {"\n \r\n\t<?xml version=\"1.0\"?>" + rss + "ok" + end, NULL, "ok"},
  };
  for (const Case &c : cases) {
    Reading reading = Read(c.document, c.charset);
    // The reason is checked first, so a decoding failure shows its message rather than only a
    // missing item.
    EXPECT_EQ("", reading.reason) << c.title;
    ASSERT_EQ(1u, reading.items.size()) << c.title;
    EXPECT_EQ(c.title, reading.items[0].first);
  }
}

TEST(FeedReaderTest, LongFeedsStreamThroughEveryEncoding) {
  for (const char *encoding : {"UTF-8", "windows-1252", "EUC-JP"}) {
    // Two thousand items make the document much longer than the first piece the reader hands the
    // parser. Decoding and parsing must therefore carry their state across piece boundaries in
    // every encoding.
    std::string document =
        std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><rss>";
    for (int i = 0; i < 2000; i++) {
      document += "<item><title>Item " + std::to_string(i) + "</title><link>l</link></item>\n";
    }
    document += "</rss>";
    Reading reading = Read(document);
    EXPECT_TRUE(reading.complete) << encoding;
    ASSERT_EQ(2000u, reading.items.size()) << encoding;
    EXPECT_EQ("Item 1999", reading.items[1999].first);
  }
}

TEST(FeedReaderTest, SaysWhyItemsAreMissing) {
  struct Case {
    std::string document;
    const char *charset;
    size_t items;
    const char *reason;
  };
  // An error after items keeps those items. A document whose root is not a feed and that yields no
  // items gets "no RSS or Atom items" even when it is malformed. An unknown encoding is named
  // whether it comes from the declaration or the charset. The empty document has no root, so its
  // XML error is given.
  const Case cases[] = {
      // Columns count from 1; the parser points at the blank that cannot follow '&', and
      // at the name of an end tag that does not match.
      {"<rss>\n<item><title>A</title></item>\n<item><title>B & C</title></item></rss>", NULL, 1,
       "XML error at line 3, column 17: not well-formed (invalid token)"},
      {"\n\n<rss><item></rss>", NULL, 0, "XML error at line 3, column 14: mismatched tag"},
      {"<!DOCTYPE html>\n<html><body><p>Not a feed</p></body></html>", NULL, 0,
       "no RSS or Atom items"},
      {"<html><body><p>Unclosed<br></p></body></html>", NULL, 0, "no RSS or Atom items"},
      {"<rss><channel><title>Empty</title></channel></rss>", NULL, 0, "no RSS or Atom items"},
      {"<?xml version=\"1.0\" encoding=\"x-no-such\"?><rss><item/></rss>", NULL, 0,
       "unknown encoding \"x-no-such\""},
      {"<rss><item/></rss>", "x-nor-this", 0, "unknown encoding \"x-nor-this\""},
      {"", NULL, 0, "XML error at line 1, column 1: no element found"},
  };
  for (const Case &c : cases) {
    Reading reading = Read(c.document, c.charset);
    EXPECT_FALSE(reading.complete) << c.document;
    EXPECT_EQ(c.items, reading.items.size()) << c.document;
    EXPECT_EQ(c.reason, reading.reason) << c.document;
  }
}

TEST(FeedReaderTest, FieldsKeepTheirBound) {
  // The 3000-byte title is cut to 2047 bytes, the field's capacity less its terminator; the item
  // is still handed on, with an empty link.
  std::string title(3000, 'T');
  Reading reading = Read("<rss><item><title>" + title + "</title></item></rss>");
  ASSERT_EQ(1u, reading.items.size());
  EXPECT_EQ(title.substr(0, 2047), reading.items[0].first);
}

// Nothing of a document may end a request line or write to a terminal: a
// link with a control character, raw or from a reference, is passed over and
// named; a title's control characters become blanks.
TEST(FeedReaderTest, ControlCharactersReachNoRequestNorTerminal) {
  // The first link gets CR and LF from references, and the second has a raw tab, so both items are
  // passed over and named. The third title's two-byte C1 character and its tab become blanks. The
  // fourth link's trailing newline is trimmed as a blank before the control check.
  Reading reading = Read(
      "<rss><channel>"
      "<item><title>Injected</title>"
      "<link>http://news.test/crlf-link.html&#13;&#10;X-Injected: yes</link></item>"
      "<item><title>Raw tab</title><link>/a\tb.html</link></item>"
      "<item><title>C1 \xC2\x9B[2J here&#9;</title><link>/plain.html</link></item>"
      "<item><title>Return&#13;</title><link>  /trimmed.html&#10;</link></item>"
      "</channel></rss>");
  EXPECT_TRUE(reading.complete);
  EXPECT_EQ(reading.items, (Items{{"C1   [2J here ", "http://news.test/plain.html"},
                                  {"Return ", "http://news.test/trimmed.html"}}));
  EXPECT_EQ(reading.passedOver,
            (std::vector<std::string>{"the link of item \"Injected\" holds a control character",
                                      "the link of item \"Raw tab\" holds a control character"}));
  Reading atom = Read(
      "<feed><entry><title>A</title><link href=\"/x&#13;y\"/></entry>"
      "<entry><title>B</title><link href=\"/x&#x9;y\"/></entry></feed>");
  // Atom links come from href values, whose references are decoded too, so both entries are passed
  // over.
  EXPECT_TRUE(atom.items.empty());
  EXPECT_EQ(atom.passedOver.size(), 2u);
}

// Bounds a hostile feed meets, each said as the reason the reading stopped,
// the items before it handed on; and a feed of one long token is read in time
// linear in its length.
TEST(FeedReaderTest, HostileFeedsEndInTime) {
  // 30000 nested bases go past kMaxXmlBaseDepth. The reading stops at the first base over the
  // bound, after the first item, so the deep item is never handed on.
  std::string deep = "<rss><channel><item><title>Before</title><link>/b</link></item>";
  for (int i = 0; i < 30000; i++) deep += "<x xml:base=\"a/\">";
  deep += "<item><title>Deep</title><link>c</link></item>";
  for (int i = 0; i < 30000; i++) deep += "</x>";
  deep += "</channel></rss>";

  // Exactly kMaxXmlBaseDepth bases: the bound refuses a base only when that many are already in
  // effect, so all of these enter and the item is read.
  std::string withinBound = "<rss><channel>";
  for (int i = 0; i < kMaxXmlBaseDepth; i++) withinBound += "<x xml:base=\"a/\">";
  withinBound += "<item><title>Deep</title><link>c</link></item>";
  for (int i = 0; i < kMaxXmlBaseDepth; i++) withinBound += "</x>";
  withinBound += "</channel></rss>";

  // Sixteen MiB of one byte make one comment, text or attribute value that the parser must scan as
  // a single token. The reader's pieces grow with the body read so far, which limits how often
  // that token is rescanned.
  const std::string bulk(16 << 20, 'w');
  struct Case {
    const char *name;
    std::string document;
    size_t items;
    const char *reason;  // "" when read whole
  } cases[] = {
      {"deep xml:base", deep, 1, "xml:base nested deeper than 256 elements"},
      {"xml:base at the bound", withinBound, 1, ""},
      {"one comment", "<rss><item><title>T</title><link>/l</link></item><!--" + bulk + "--></rss>",
       1, ""},
      {"one text",
       "<rss><item><title>T</title><link>/l</link><description>" + bulk +
           "</description></item></rss>",
       1, ""},
      {"one attribute",
       "<rss><item><title>T</title><link>/l</link></item><x a=\"" + bulk + "\"/></rss>", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    Reading reading = Read(c.document);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Under a second unloaded; a parser handed the feed in small pieces takes
    // minutes over one token of 16 MiB.
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(reading.items.size(), c.items);
    EXPECT_EQ(reading.reason, c.reason);
    // For every case, a whole read and an empty reason must go together.
    EXPECT_EQ(reading.complete, c.reason[0] == '\0');
  }
}

}  // namespace
