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
  EXPECT_EQ(path + ": a line is longer than 4 bytes", problem);
}

}  // namespace
