/*
 * Runs the tokenizer over in-memory streams and checks three things: the tokens it returns, where
 * it leaves the stream, and the preconditions it asserts. Table cases cover discarding versus
 * keeping delimiters, tokens cut by the buffer length, zero bytes, and bytes above 0x7f. Other
 * tests check that a per-call set lasts one call, that a reused or long set is read afresh, and
 * that skips push back their stop character.
 */
#include "support/streamtokenizer.h"

#include <stdio.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/assertion_testing.h"
#include "support/memory_stream_testing.h"

namespace {

// Each token is taken back as a C string, so a token made of a kept zero byte shows up as an empty
// string.
std::vector<std::string> AllTokens(const std::string &input, const char *delimiters, bool discard,
                                   int bufferLength) {
  MemoryStream stream(input);
  streamtokenizer st;
  STNew(&st, stream.file(), delimiters, discard);
  std::vector<std::string> tokens;
  std::vector<char> buffer(bufferLength);
  while (STNextToken(&st, buffer.data(), bufferLength)) tokens.push_back(buffer.data());
  STDispose(&st);
  return tokens;
}

using Tokens = std::vector<std::string>;

// With length 4 only three characters fit before the terminator, so "abcdefg" splits as abc, def,
// g. With length 2 each token is a single character.
TEST(STNextTokenTest, SplitsAtDelimiters) {
  // A zero byte belongs to every set. When delimiters are discarded it just separates "ab" from
  // "cd"; when they are kept, it becomes a token of its own.
  const std::string zero(1, '\0');
  struct Case {
    std::string input;
    const char *delimiters;
    bool discard;
    int bufferLength;
    Tokens tokens;
  } cases[] = {
      {"abc  def", " ", true, 64, {"abc", "def"}},
      {"abc  def", " ", false, 64, {"abc", " ", " ", "def"}},
      {"  abc ", " ", true, 64, {"abc"}},
      {"one\r\n\r\ntwo\r\n", "\r\n", true, 64, {"one", "two"}},
      {"one\r\n\r\ntwo\r\n", "\r\n", false, 64, {"one", "\r", "\n", "\r", "\n", "two", "\r", "\n"}},
      {"a,b;c", ",;", true, 64, {"a", "b", "c"}},
      {"abcdefg", " ", true, 4, {"abc", "def", "g"}},
      {"abcdef", " ", true, 4, {"abc", "def"}},
      {"ab cd", " ", false, 2, {"a", "b", " ", "c", "d"}},
      {"", " ", true, 64, {}},
      {"", " ", false, 64, {}},
      {"   ", " ", true, 64, {}},
      {"ab" + zero + "cd", " ", true, 64, {"ab", "cd"}},
      {"ab" + zero + "cd", " ", false, 64, {"ab", "", "cd"}},
      {"\xe9t\xe9 x", " ", true, 64, {"\xe9t\xe9", "x"}},
      {"a\xa0"
       "b\xff"
       "c",
       "\xa0\xff",
       false,
       64,
       {"a", "\xa0", "b", "\xff", "c"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(AllTokens(c.input, c.delimiters, c.discard, c.bufferLength), c.tokens)
        << '"' << c.input << "\" with \"" << c.delimiters << "\" discard " << c.discard
        << " length " << c.bufferLength;
  }
}

TEST(STNextTokenTest, EndOfInputLeavesTheBufferUntouched) {
  MemoryStream stream("");
  streamtokenizer st;
  STNew(&st, stream.file(), " ", false);
  char buffer[8] = "kept";
  EXPECT_FALSE(STNextToken(&st, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "kept");
  STDispose(&st);
}

// With length 4 the loop stops after three characters without reading a fourth, so 'd' stays
// unread. The token that ends at ' ' pushes the space back.
TEST(STNextTokenTest, LeavesTheStreamAtTheFirstUnreadCharacter) {
  MemoryStream stream("abcdef gh");
  streamtokenizer st;
  STNew(&st, stream.file(), " ", true);
  char buffer[4];
  ASSERT_TRUE(STNextToken(&st, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(getc(stream.file()), 'd') << "a cut token reads no further";
  ASSERT_TRUE(STNextToken(&st, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "ef");
  EXPECT_EQ(stream.Rest(), " gh") << "the ending delimiter stays in the stream";
  STDispose(&st);
}

// With discarding on, the call with ">" skips nothing and stops before '>'. The next call, using
// the own set, keeps '>' in its token. The call with "d" skips only 'd', so the space becomes a
// token that ends at 'd'.
TEST(STNextTokenTest, DifferentDelimitersApplyToOneCallOnly) {
  MemoryStream stream("a b>c d");
  streamtokenizer st;
  STNew(&st, stream.file(), " ", true);
  char buffer[16];
  ASSERT_TRUE(STNextTokenUsingDifferentDelimiters(&st, buffer, sizeof(buffer), ">"));
  EXPECT_STREQ(buffer, "a b");
  ASSERT_TRUE(STNextToken(&st, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, ">c") << "'>' is no delimiter of the tokenizer's own";
  ASSERT_TRUE(STNextTokenUsingDifferentDelimiters(&st, buffer, sizeof(buffer), "d"));
  EXPECT_STREQ(buffer, " ") << "discarding skips the given set, not the own one";
  STDispose(&st);
}

TEST(STNextTokenTest, EachCallReadsItsSetAfresh) {
  MemoryStream stream("a,b;c,d;e");
  streamtokenizer st;
  STNew(&st, stream.file(), " ", false);
  char set[] = ",";
  char buffer[16];
  ASSERT_TRUE(STNextTokenUsingDifferentDelimiters(&st, buffer, sizeof(buffer), set));
  EXPECT_STREQ(buffer, "a");
  // The cache must notice a change in the same buffer: it compares the set's text against its own
  // copy, not the pointer.
  set[0] = ';';
  ASSERT_TRUE(STNextTokenUsingDifferentDelimiters(&st, buffer, sizeof(buffer), set));
  EXPECT_STREQ(buffer, ",b") << "the same buffer holding another set";
  // Long sets: every visible character but a few.
  auto allBut = [](const std::string &left) {
    std::string set;
    for (char ch = '!'; ch <= '~'; ch++) {
      if (left.find(ch) == std::string::npos) set += ch;
    }
    return set;
  };
  // These sets hold ninety and eighty-nine characters, past the cached length, so each is built at
  // its call. The first set ends ";c," at 'd'; the second runs to the end.
  ASSERT_TRUE(
      STNextTokenUsingDifferentDelimiters(&st, buffer, sizeof(buffer), allBut("ce,;").c_str()));
  EXPECT_STREQ(buffer, ";c,");
  ASSERT_TRUE(
      STNextTokenUsingDifferentDelimiters(&st, buffer, sizeof(buffer), allBut("cde,;").c_str()));
  EXPECT_STREQ(buffer, "d;e");
  STDispose(&st);
}

TEST(STNewTest, KeepsItsOwnCopyOfTheDelimiters) {
  MemoryStream stream("a-b c");
  char delimiters[] = "-";
  streamtokenizer st;
  STNew(&st, stream.file(), delimiters, true);
  // STNew copied the set, so changing the caller's array leaves '-' as the delimiter.
  delimiters[0] = ' ';
  char buffer[16];
  ASSERT_TRUE(STNextToken(&st, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "a");
  STDispose(&st);
  EXPECT_EQ(stream.Rest(), "-b c") << "disposing leaves the stream open and in place";
}

// The result 0xff, rather than -1, shows the byte is read as unsigned. A zero byte stops a
// skip-until and is passed by a skip-over, since it belongs to every set.
TEST(STSkipTest, StopsBeforeTheCharacterItReturns) {
  const std::string zero(1, '\0');
  struct Case {
    std::string input;
    bool skipOver;
    const char *set;
    int result;
    std::string rest;
  } cases[] = {
      {"ab:cd", false, ":", ':', ":cd"},
      {":  x", true, ": ", 'x', "x"},
      {"abcd", false, ":", -1, ""},
      {"::  ", true, ": ", -1, ""},
      {"", false, ":", -1, ""},
      {"", true, ":", -1, ""},
      {"ab" + zero + "c:", false, ":", 0, zero + "c:"},
      {"::" + zero + "x", true, ":", 'x', "x"},
      {"a\xff:", false, ":", ':', ":"},
      {"\xff:", true, ":", 0xff, "\xff:"},
  };
  for (const Case &c : cases) {
    MemoryStream stream(c.input);
    streamtokenizer st;
    STNew(&st, stream.file(), " ", false);
    int result = c.skipOver ? STSkipOver(&st, c.set) : STSkipUntil(&st, c.set);
    EXPECT_EQ(result, c.result) << c.input << (c.skipOver ? " over " : " until ") << c.set;
    EXPECT_EQ(stream.Rest(), c.rest) << c.input;
    STDispose(&st);
  }
}

TEST(STSkipTest, TokenAfterSkipUntilBeginsWithTheStopCharacter) {
  MemoryStream stream("ab:cd");
  streamtokenizer st;
  STNew(&st, stream.file(), " ", true);
  // The stop character stays unread, and since ':' is not in the own set, it begins the next
  // token.
  EXPECT_EQ(STSkipUntil(&st, ":"), ':');
  char buffer[16];
  ASSERT_TRUE(STNextToken(&st, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, ":cd");
  STDispose(&st);
}

TEST(StreamTokenizerDeathTest, BrokenPreconditionsNameTheirCondition) {
  MemoryStream stream("abc");
  streamtokenizer st;
  // The conditions are checked in order, so the first false one is named. The patterns expect NULL
  // in its expanded form.
  EXPECT_DEATH(STNew(&st, NULL, NULL, true), ConditionPattern("infile != ((void *)0)"));
  EXPECT_DEATH(STNew(&st, stream.file(), NULL, true),
               ConditionPattern("delimiters != ((void *)0)"));
  EXPECT_DEATH(STNew(&st, stream.file(), "", true), ConditionPattern("strlen(delimiters) > 0"));
  STNew(&st, stream.file(), " ", true);
  EXPECT_DEATH(STNextToken(&st, NULL, 1), ConditionPattern("buffer != ((void *)0)"));
  char buffer[2];
  EXPECT_DEATH(STNextToken(&st, buffer, 1), ConditionPattern("bufferLength >= 2"));
  EXPECT_DEATH(STNextTokenUsingDifferentDelimiters(&st, buffer, 0, ">"),
               ConditionPattern("bufferLength >= 2"));
  STDispose(&st);
}

}  // namespace
