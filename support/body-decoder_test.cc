/*
 * Checks the body decoder on known inputs and on random ones. Every check goes through Decode,
 * which feeds the input in fixed-size pieces into a fixed-size out and then ends the input. It
 * then collects the body, the fault and whether the coding reached its end. Running a case at
 * several piece sizes shows that a size line, line end or compressed block split between calls
 * gives the same result.
 */
#include "support/body-decoder.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/body-decoder_testing.h"

namespace {

// What decoding input gives, fed in pieces of inPiece bytes into an out of
// outSize bytes, and the fault, if any, once the input has ended.
struct Decoded {
  std::string body;
  std::string fault;
  bool done;
};

Decoded Decode(BodyCoding coding, const std::string &input, size_t inPiece = 1 << 20,
               size_t outSize = 4096) {
  BodyDecoder *decoder = BodyDecoderNew(coding);
  Decoded result;
  std::string out(outSize, '\0');
  // The bound is <= so that one pass runs with nothing left to read. An empty body still calls
  // BodyDecoderRun once, and an input whose size is a multiple of inPiece gets one more call after
  // its last piece.
  for (size_t at = 0; at <= input.size(); at += inPiece) {
    const char *in = input.data() + at;
    size_t left = std::min(inPiece, input.size() - at);
    // A full out returns a count and the loop calls again, so even a 1-byte out yields the whole
    // body.
    for (;;) {
      size_t made = BodyDecoderRun(decoder, &in, &left, &out[0], outSize);
      result.body.append(out, 0, made);
      if (made == 0) break;
    }
    // By the header's contract, BodyDecoderRun writes nothing while input is left only once the
    // body has ended or a fault was found, so no further pieces are fed.
    if (left > 0) break;  // ended or failed
  }
  // Ending the input turns a body cut before its coding's end into a fault, so the fault is read
  // only after this call.
  BodyDecoderEndInput(decoder);
  result.done = BodyDecoderDone(decoder);
  if (BodyDecoderFault(decoder) != NULL) result.fault = BodyDecoderFault(decoder);
  BodyDecoderFree(decoder);
  return result;
}

constexpr BodyCoding kChunked = {true, kContentIdentity};

// Names match regardless of case and of surrounding blanks and line ends, and chunked counts only
// when it is the last coding listed.
TEST(BodyDecoderTest, ReadsTheCodingHeaders) {
  EXPECT_EQ(ContentCodingNamed("gzip"), kContentGzip);
  EXPECT_EQ(ContentCodingNamed(" X-GZIP \r\n"), kContentGzip);
  EXPECT_EQ(ContentCodingNamed("Deflate"), kContentDeflate);
  EXPECT_EQ(ContentCodingNamed("br"), kContentIdentity);
  EXPECT_EQ(ContentCodingNamed("identity"), kContentIdentity);
  EXPECT_TRUE(IsChunkedTransfer("chunked\r\n"));
  EXPECT_TRUE(IsChunkedTransfer("gzip, Chunked"));
  EXPECT_FALSE(IsChunkedTransfer("chunked, gzip"));
  EXPECT_FALSE(IsChunkedTransfer(""));
}

// On a fault the body keeps what was decoded before it. For "2\r\nabc" the two bytes "ab" come
// out, and then the c, where a line end should be, gives the fault. An empty input is no fault,
// but a cut inside a chunk is.
TEST(BodyDecoderTest, UndoesTheChunkedCoding) {
  struct Case {
    const char *name;
    std::string input;
    std::string body;
    const char *fault;
  } cases[] = {
      {"two chunks", "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n", "hello, world", NULL},
      {"hexadecimal sizes in either case", "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n",
       "0123456789abcdefghijk", NULL},
      {"extensions and trailers",
       "3;name=\"v\" \r\nabc\r\n0; last\r\nExpires: never\r\nX: y\r\n\r\n", "abc", NULL},
      {"bare line feeds", "3\nabc\n0\n\n", "abc", NULL},
      {"what follows the last chunk is ignored", "1\r\nz\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", "z",
       NULL},
      {"a size that is not hexadecimal", "3\r\nabc\r\nzz\r\nmore\r\n0\r\n\r\n", "abc",
       "chunked body cannot be decoded (bad chunk size)"},
      {"a size line without a size", "\r\nabc\r\n0\r\n\r\n", "",
       "chunked body cannot be decoded (bad chunk size)"},
      {"a negative size", "-1\r\nabc\r\n", "", "chunked body cannot be decoded (bad chunk size)"},
      {"a size past any bound", "1000000000000000000\r\nabc\r\n", "",
       "chunked body cannot be decoded (bad chunk size)"},
      {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n", "ab",
       "chunked body cannot be decoded (no line end after a chunk)"},
      {"no last chunk", "3\r\nabc\r\n", "abc",
       "chunked body cannot be decoded (the body ends before its last chunk)"},
      {"cut inside a chunk", "a\r\nabc", "abc",
       "chunked body cannot be decoded (the body ends before its last chunk)"},
      {"no byte at all", "", "", NULL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // With pieces of 1 and an out of 1, every size line, extension and line end is split across
    // calls.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      Decoded decoded = Decode(kChunked, c.input, piece, piece);
      EXPECT_EQ(decoded.body, c.body);
      EXPECT_EQ(decoded.fault, c.fault == NULL ? "" : c.fault);
    }
  }
}

// The second argument of Compressed is zlib's windowBits: 15 + 16 writes gzip, 15 the zlib
// wrapping and -15 raw deflate. Junk after the gzip data is ignored and the body still counts as
// done.
TEST(BodyDecoderTest, InflatesGzipAndBothFormsOfDeflate) {
  const std::string text = "<rss><item><title>Tide</title></item></rss>\n";
  struct Case {
    const char *name;
    BodyCoding coding;
    std::string input;
  } cases[] = {
      {"gzip", {false, kContentGzip}, Compressed(text, 15 + 16)},
      {"zlib-wrapped deflate", {false, kContentDeflate}, Compressed(text, 15)},
      {"raw deflate", {false, kContentDeflate}, Compressed(text, -15)},
      {"gzip, chunked", {true, kContentGzip}, Chunked(Compressed(text, 15 + 16), {1, 2, 7})},
      {"trailing bytes after the gzip data",
       {false, kContentGzip},
       Compressed(text, 15 + 16) + "junk"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t piece : {size_t{1}, size_t{5}, size_t{1} << 20}) {
      Decoded decoded = Decode(c.coding, c.input, piece, piece);
      EXPECT_EQ(decoded.body, text);
      EXPECT_EQ(decoded.fault, "");
      EXPECT_TRUE(decoded.done);
    }
  }
}

TEST(BodyDecoderTest, ABodyThatCannotBeInflatedEndsWithTheReason) {
  const std::string text(5000, 'w');
  std::string gzip = Compressed(text, 15 + 16);
  std::string corrupt = gzip;
  corrupt[12] ^= 0x55;
  std::string notGzip = "<rss><item/></rss>";
  // In the chunked case the chunked coding is itself complete: one chunk holding half the gzip
  // data, then the last chunk. So the fault comes from the gzip layer once the input ends.
  struct Case {
    const char *name;
    BodyCoding coding;
    std::string input;
    const char *fault;
  } cases[] = {
      {"truncated gzip",
       {false, kContentGzip},
       gzip.substr(0, gzip.size() - 6),
       "gzip body cannot be decoded (the body ends before the compressed data)"},
      {"gzip whose chunks end too soon",
       {true, kContentGzip},
       Chunked(gzip.substr(0, gzip.size() / 2), {}),
       "gzip body cannot be decoded (the body ends before the compressed data)"},
      {"plain text called gzip",
       {false, kContentGzip},
       notGzip,
       "gzip body cannot be decoded (incorrect header check)"},
      {"corrupt gzip", {false, kContentGzip}, corrupt, NULL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = Decode(c.coding, c.input, 7, 100);
    if (c.fault == NULL) {
      // Where the damage shows depends on the bytes it hit.
      EXPECT_EQ(decoded.fault.rfind("gzip body cannot be decoded (", 0), 0u) << decoded.fault;
      continue;
    }
    EXPECT_EQ(decoded.fault, c.fault);
    // Whatever came out before the fault must be a prefix of the original text, no longer than it.
    EXPECT_LE(decoded.body.size(), text.size());
    EXPECT_EQ(text.compare(0, decoded.body.size(), decoded.body), 0);
  }
}

// Any data, compressed or not, cut into random chunks and fed in random pieces
// into outs of random sizes, comes back whole.
TEST(BodyDecoderTest, RandomPiecesDecodeToTheOriginal) {
  // The fixed seed makes the same 200 rounds repeat on every run, so a failing round can be
  // reproduced.
  std::mt19937 random(23);
  const int windowBits[] = {15 + 16, 15, -15};
  const ContentCoding codings[] = {kContentGzip, kContentDeflate, kContentDeflate};
  for (int round = 0; round < 200; round++) {
    std::string data(random() % 20000, '\0');
    // The alphabet size, 1 to 255 byte values, sets how well the data compresses; with 1, every
    // byte is zero.
    int alphabet = 1 + static_cast<int>(random() % 255);
    for (char &c : data) c = static_cast<char>(random() % alphabet);
    // Kind 0 to 2 picks gzip, zlib-wrapped deflate or raw deflate from the two parallel arrays,
    // and kind 3 leaves the data uncompressed.
    int kind = static_cast<int>(random() % 4);
    BodyCoding coding = {random() % 2 == 0, kContentIdentity};
    std::string input = data;
    if (kind < 3) {
      coding.content = codings[kind];
      input = Compressed(data, windowBits[kind]);
    }
    if (coding.chunked) {
      std::vector<size_t> sizes(random() % 10);
      for (size_t &size : sizes) size = 1 + random() % 3000;
      input = Chunked(input, sizes);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    Decoded decoded = Decode(coding, input, 1 + random() % 5000, 1 + random() % 5000);
    EXPECT_EQ(decoded.fault, "");
    // ASSERT ends the whole test, not just this round. EXPECT_TRUE on the contents avoids printing
    // two strings of up to 20000 bytes when they differ.
    ASSERT_EQ(decoded.body.size(), data.size());
    EXPECT_TRUE(decoded.body == data);
  }
}

}  // namespace
