#include "movies/castdb/line-reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "movies/testing/test-data-files.h"

namespace {

std::vector<std::string> readLines(const std::string &path) {
  LineReader reader;
  std::string problem;
  EXPECT_TRUE(reader.open(path, &problem)) << problem;
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.nextLine(&line, &problem)) lines.emplace_back(line);
  EXPECT_EQ("", problem);
  return lines;
}

// Lines longer than the reader's buffer, empty lines, a last line without a line
// break, in a plain and in a compressed file.
TEST(LineReaderTest, ReadsEveryLineOfPlainAndCompressedFiles) {
  TemporaryFolder temporary;
  const std::string &folder = temporary.path();
  std::vector<std::string> lines = {std::string(3 << 20, 'a'), "", "b\tc", std::string(5, 'd'),
                                    "last"};
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  text.pop_back();

  std::string plain = folder + "/plain.tsv";
  std::ofstream(plain, std::ios::binary) << text;
  std::string compressed = folder + "/compressed.tsv.gz";
  gzFile out = gzopen(compressed.c_str(), "wb");
  ASSERT_EQ(static_cast<int>(text.size()), gzwrite(out, text.data(), text.size()));
  ASSERT_EQ(Z_OK, gzclose(out));

  EXPECT_EQ(lines, readLines(plain));
  EXPECT_EQ(lines, readLines(compressed));
}

TEST(LineReaderTest, StopsAtALineLongerThanItsLimit) {
  TemporaryFolder temporary;
  std::string path = temporary.path() + "/long-line.tsv";
  std::ofstream(path, std::ios::binary) << "abcd\nabcde\nabc\n";
  LineReader reader(4);
  std::string problem;
  ASSERT_TRUE(reader.open(path, &problem));
  std::string_view line;
  ASSERT_TRUE(reader.nextLine(&line, &problem));
  EXPECT_EQ("abcd", line);
  EXPECT_FALSE(reader.nextLine(&line, &problem));
  EXPECT_EQ(path + ":2: the line is longer than 4 bytes", problem);
}

// A byte-order mark opens only the first line; well-formed UTF-8 of every
// length passes, and the first byte of anything else is named.
TEST(LineReaderTest, SkipsAByteOrderMarkAndRefusesWhatIsNotUtf8) {
  TemporaryFolder temporary;
  std::string path = temporary.path() + "/text.tsv";
  std::ofstream(path, std::ios::binary)
      << "\xef\xbb\xbf\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xac\xf4\x8f\xbf\xbf\n\xef\xbb\xbfx\n";
  EXPECT_EQ((std::vector<std::string>{"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xac\xf4\x8f\xbf\xbf",
                                      "\xef\xbb\xbfx"}),
            readLines(path));

  struct Case {
    std::string line;
    int badByte;
  } cases[] = {
      {"ab\xe9", 3},            // a Latin-1 letter
      {"\x80", 1},              // a stray continuation byte
      {"a\xc0\xaf", 2},         // an overlong slash
      {"a\xe0\x80\xaf", 2},     // an overlong slash in three bytes
      {"\xed\xa0\x80", 1},      // a surrogate
      {"\xf4\x90\x80\x80", 1},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 1},
      {"ab\xe2\x82", 3},  // cut short by the end of the line
      {"\xe2\x82x", 1},
  };
  for (const Case &c : cases) {
    std::ofstream(path, std::ios::binary) << "fine\n" << c.line << "\n";
    LineReader reader;
    std::string problem;
    ASSERT_TRUE(reader.open(path, &problem));
    std::string_view line;
    ASSERT_TRUE(reader.nextLine(&line, &problem));
    EXPECT_FALSE(reader.nextLine(&line, &problem));
    EXPECT_EQ(path + ":2: the line is not UTF-8 from byte " + std::to_string(c.badByte) +
                  " on (convert a file in another encoding first, as iconv -t UTF-8 does)",
              problem);
  }
}

// A device that might never end is refused; the null device reads as empty.
TEST(LineReaderTest, RefusesDevicesButTheNullDevice) {
  LineReader zero, null;
  std::string problem;
  EXPECT_FALSE(zero.open("/dev/zero", &problem));
  EXPECT_EQ("/dev/zero: cannot be read: a device, not a regular file or a pipe", problem);
  EXPECT_TRUE(null.open("/dev/null", &problem)) << problem;
  EXPECT_TRUE(readLines("/dev/null").empty());
}

}  // namespace
