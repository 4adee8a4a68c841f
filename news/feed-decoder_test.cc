#include "news/feed-decoder.h"

#include <string>

#include "gtest/gtest.h"
#include "support/memory_stream_testing.h"

namespace {

struct Decoded {
  bool readable;
  std::string text;
  int skippedLines;
  std::string failure;
};

Decoded Decode(const std::string &body, const char *charset) {
  MemoryStream stream(body);
  feedDecoder decoder;
  Decoded decoded;
  decoded.readable = FeedDecoderNew(&decoder, stream.file(), charset);
  char buffer[100];
  for (size_t read; (read = FeedDecoderRead(&decoder, buffer, sizeof buffer)) > 0;) {
    decoded.text.append(buffer, read);
  }
  decoded.skippedLines = decoder.skippedLines;
  decoded.failure = decoder.failure;
  FeedDecoderDispose(&decoder);
  return decoded;
}

// The decoder reads 4096 bytes at a time: each case puts what decides across
// or beyond that first read.
TEST(FeedDecoderTest, DecidesAcrossItsReads) {
  struct Case {
    std::string body;
    const char *charset;
    std::string text;
    int skippedLines;
  };
  const std::string ascii(4095, 'a');
  const Case cases[] = {
      // Blanks past the first read, then a declaration that is obeyed.
      {std::string(3000, ' ') + std::string(2000, '\n') +
           "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\xE9</r>",
       NULL, "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\xD0\xB9</r>", 2000},
      // Undeclared: the first byte beyond ASCII, late in the body, decides.
      {ascii + "a\xE9 \xC3\xA9", NULL, ascii + "a\xC3\xA9 \xC3\x83\xC2\xA9", 0},
      {ascii + "a\xC3\xA9 \xE9", NULL, ascii + "a\xC3\xA9 \xE9", 0},
      // A UTF-8 character cut by the end of the first read.
      {ascii + "\xC3\xA9", NULL, ascii + "\xC3\xA9", 0},
      // The charset parameter, with a mark that outranks it.
      {"<r>\xE9</r>", "ISO-8859-7", "<r>\xCE\xB9</r>", 0},
      {"\xEF\xBB\xBF\n<r>\xC3\xA9</r>", "ISO-8859-7", "<r>\xC3\xA9</r>", 1},
  };
  for (const Case &c : cases) {
    Decoded decoded = Decode(c.body, c.charset);
    EXPECT_TRUE(decoded.readable);
    EXPECT_EQ(c.text, decoded.text) << c.body.substr(c.body.size() - 20);
    EXPECT_EQ(c.skippedLines, decoded.skippedLines);
  }
}

TEST(FeedDecoderTest, AnEncodingNoConverterKnowsIsAFailure) {
  Decoded declared = Decode("<?xml version='1.0' encoding='x-gullwing'?><r/>", "UTF-8");
  EXPECT_FALSE(declared.readable);
  EXPECT_EQ("unknown encoding \"x-gullwing\"", declared.failure);
  Decoded given = Decode("<r/>", "x-harbour");
  EXPECT_FALSE(given.readable);
  EXPECT_EQ("unknown encoding \"x-harbour\"", given.failure);
}

}  // namespace
