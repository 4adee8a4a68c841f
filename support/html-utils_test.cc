/*
 * Tests the page helpers. Escape decoding is checked on strings in place. Tag reading and markup
 * skipping are checked on a tokenizer over an in-memory stream, by what is left unread afterwards.
 */
#include "support/html-utils.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/memory_stream_testing.h"

namespace {

// Numeric escapes keep the low 8 bits: 321 and -191 both become 65, an A, and 256 becomes a zero
// that ends the text. Named escapes, and the x of a hex escape, match only in lower case.
TEST(RemoveEscapeCharactersTest, DecodesKnownEscapesInPlace) {
  const std::string zero(1, '\0');
  struct Case {
    const char *text;
    std::string decoded;
  } cases[] = {
      {"a&lt;b&gt;c", "a<b>c"},
      {"salt &amp; pepper", "salt & pepper"},
      {"&quot;hi&quot;", "\"hi\""},
      {"&nbsp;", " "},
      {"it&apos;s", "it's"},
      {"&#65;&#x42;", "AB"},
      {"&#321;", "A"},
      {"&#-191;", "A"},
      {"&# 65;", "A"},
      {"&#xe9;t&#xE9;", "\xe9t\xe9"},
      {"&AMP;", "&AMP;"},
      {"&#X41;", "&#X41;"},
      {"AT&T", "AT&T"},
      {"AT&T; more", "AT&T; more"},
      {"a&b&lt;", "a&b<"},
      {"&#65abc;d", "Ad"},
      {"ab&#0;cd", "ab"},
      {"&#256;x", ""},
      {"&#x;", "&#x;"},
      {"&#65", "&#65"},
      {"&lt", "&lt"},
      {"&lt;&gt", "<&gt"},
      {"&;", "&;"},
      {"&", "&"},
      {"", ""},
      {"plain", "plain"},
  };
  // A '&' whose text up to the next ';' is no known escape is kept, and decoding moves on by one
  // character. In "a&b&lt;" the span "&b&lt;" fails, so the & stays and &lt; is still decoded
  // after b.
  for (const Case &c : cases) {
    std::string text = c.text;
    RemoveEscapeCharacters(&text[0]);
    EXPECT_EQ(std::string(text.c_str()), c.decoded) << c.text;
  }
}

// A tokenizer as the article scanner makes one: delimiters kept as tokens.
class HtmlStreamTest : public ::testing::Test {
 protected:
  // Starts reading input, after finishing any earlier one.
  void Open(const std::string &input) {
    // The tokenizer reads from stream_, so it is disposed before the old stream is replaced.
    TearDown();
    stream_.reset(new MemoryStream(input));
    STNew(&st_, stream_->file(), " <", false);
    open_ = true;
  }
  void TearDown() override {
    if (open_) STDispose(&st_);
    open_ = false;
  }
  std::string Rest() { return stream_->Rest(); }

  std::unique_ptr<MemoryStream> stream_;
  streamtokenizer st_;
  bool open_ = false;
};

using GetNextTagTest = HtmlStreamTest;

TEST_F(GetNextTagTest, ReadsWholeTagsAndSkipsTheTextBetween) {
  struct Case {
    const char *input;
    int bufferLength;
    std::vector<std::string> tags;
    const char *rest;
  } cases[] = {
      {"x <b>bold</b> y", 64, {"<b>", "</b>"}, ""},
      {"<a>>z", 64, {"<a>"}, "z"},
      {"<a", 64, {}, ""},
      {"<a>text<b", 64, {"<a>"}, ""},
      {"", 64, {}, ""},
      {"no markup", 64, {}, ""},
      {"<abcdefghij>k", 8, {"<abcde>"}, "k"},
      {"<>x", 3, {"<>"}, "x"},
      {"<p class=\"a b\">t", 64, {"<p class=\"a b\">"}, "t"},
  };
  for (const Case &c : cases) {
    Open(c.input);
    std::vector<char> buffer(c.bufferLength);
    std::vector<std::string> tags;
    while (GetNextTag(&st_, buffer.data(), c.bufferLength)) tags.push_back(buffer.data());
    EXPECT_EQ(tags, c.tags) << c.input;
  }
}

TEST_F(GetNextTagTest, StopsRightAfterTheTag) {
  Open("<a>>z");
  char buffer[16];
  ASSERT_TRUE(GetNextTag(&st_, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "<a>");
  EXPECT_EQ(Rest(), "z");

  Open("<abcdefghij>k");
  // A buffer of 8 holds "<abcde", the '>' and the terminating zero, and the rest of the name up to
  // '>' is dropped. Every '>' right after the tag is skipped too, which is why "<a>>z" leaves only
  // z.
  ASSERT_TRUE(GetNextTag(&st_, buffer, 8));
  EXPECT_STREQ(buffer, "<abcde>");
  EXPECT_EQ(Rest(), "k");
}

using SkipIrrelevantContentTest = HtmlStreamTest;

// Inside a script, a '<' starts what GetNextTag takes as a tag, so "< b) go();</script>" is read
// as one tag and the end tag is missed. An end tag must match "</script>" in its first nine
// characters, in any case, so "</script >" and "</scripts>" do not end the element.
TEST_F(SkipIrrelevantContentTest, ConsumesTheTagAndWhatBelongsToIt) {
  struct Case {
    std::string afterOpening;
    std::string rest;
  } cases[] = {
      {"p class=x>Hello", "Hello"},
      {"/p>Hello", "Hello"},
      {"b>>Hello", "Hello"},
      {"br/>x", "x"},
      {"", ""},
      {"p", ""},
      {"script>var x = 1;</script>after", "after"},
      {"STYLE>p {}</Style>after", "after"},
      {"style type=x>p{}</style>after", "after"},
      {"script src=x/>after", "after"},
      {"script>if (a < b) go();</script>after", ""},
      {"script>if (a < b) go();</script>mid</script>after", "after"},
      {"script>a</script >b</SCRIPT>>c", "c"},
      {"scripts>a</scripts>b", ""},
      {"script>never closed", ""},
      {"!-- note -->after", "after"},
      {"!-- a > b -->after", "after"},
      {"!-- a > b > c -->d", "d"},
      {"!-- never > closed", ""},
      {"!---->x", "x"},
      {"!--->x", "x"},
      {"!-->after", "after"},
      {"!--a>b-->c", "b-->c"},
      {"p" + std::string(9000, 'a') + ">rest", std::string(812, 'a') + ">rest"},
  };
  // A comment tag shorter than seven characters, '<' through '>', is not followed further, so
  // "<!--a>" leaves "b-->c". The 9000-character tag fills the 8192-byte buffer with p and 8188 a's
  // and leaves the other 812 unread.
  for (const Case &c : cases) {
    Open(c.afterOpening);
    SkipIrrelevantContent(&st_);
    EXPECT_EQ(Rest(), c.rest) << c.afterOpening.substr(0, 60);
  }
}

TEST_F(SkipIrrelevantContentTest, LeavesTheWordsAfterMarkupToTheScanner) {
  Open("<p>Fresh <i>ink</i><script>x = y;</script> <!-- <b>hidden</b> -->dries");
  std::vector<std::string> words;
  char word[64];
  // As the scanner does, a '<' token hands the rest of the tag to SkipIrrelevantContent and
  // single-space tokens are dropped. So script text and the commented-out tags never become words.
  while (STNextToken(&st_, word, sizeof(word))) {
    if (std::string(word) == "<") {
      SkipIrrelevantContent(&st_);
    } else if (std::string(word) != " ") {
      words.push_back(word);
    }
  }
  EXPECT_EQ(words, (std::vector<std::string>{"Fresh", "ink", "dries"}));
}

}  // namespace
