/*
 * Checks that readWholeFile returns every byte of a large temporary file, and that it names the
 * path when reading fails.
 */
#include "support/whole-file.h"

#include <stdio.h>
#include <unistd.h>

#include "gtest/gtest.h"

namespace {

TEST(WholeFileTest, ReadsEveryByteIncludingNulsPastItsBuffer) {
  std::string path = testing::TempDir() + "whole-file_test-XXXXXX";
  int fd = mkstemp(&path[0]);
  ASSERT_NE(-1, fd);
  // 200000 bytes is more than the reader's 65536-byte buffer, so several reads must be joined; the
  // NUL checks that reading does not stop at a zero byte.
  std::string written(200000, 'x');
  written[7] = '\0';
  written.back() = '\n';
  ASSERT_EQ(static_cast<ssize_t>(written.size()), write(fd, written.data(), written.size()));
  close(fd);
  // The stale text checks that the contents are replaced rather than appended to.
  std::string contents = "left over", err;
  EXPECT_TRUE(readWholeFile(path, &contents, &err));
  EXPECT_EQ(written, contents);
  unlink(path.c_str());
}

TEST(WholeFileTest, NamesAFileThatCannotBeRead) {
  struct Case {
    std::string path;
  } cases[] = {{testing::TempDir() + "no-such-file"}, {testing::TempDir()}};  // missing; a folder
  for (const Case &c : cases) {
    std::string contents, err;
    EXPECT_FALSE(readWholeFile(c.path, &contents, &err)) << c.path;
    EXPECT_EQ(c.path + ": cannot be read", err);
  }
}

}  // namespace
