/*
 * Runs openRegularFile and readRegularFile on real files in a fresh temporary folder for each
 * test: regular files and links to them, an empty file, a folder, a named pipe, a missing path,
 * /dev/null, and standard input replaced by a pipe. The fixture's write helper creates a file in
 * that folder and returns its full path. TearDown removes the whole folder.
 */
#include "support/regular-file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

namespace {

class RegularFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/regular-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  // rm -rf also removes the pipe and links a test leaves behind; a nonzero status fails the test.
  void TearDown() override { ASSERT_EQ(system(("rm -rf " + folder_).c_str()), 0); }

  std::string write(const std::string &name, const std::string &text) {
    std::string path = folder_ + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_NE(fd, -1);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return path;
  }

  std::string folder_;
};

TEST_F(RegularFileTest, ReadsRegularFilesAndLinksToThemWhole) {
  // The length 22 keeps the embedded zero byte and all after it in the text, and \377 checks that
  // high bytes come through unchanged.
  std::string text("line one\n\0binary\377tail", 22);
  std::string path = write("data", text);
  ASSERT_EQ(symlink(path.c_str(), (folder_ + "/link").c_str()), 0);
  for (const std::string &name : {path, folder_ + "/link"}) {
    for (FileKinds kinds : {FileKinds::kRegularOnly, FileKinds::kRegularOrStream}) {
      std::string contents, err;
      EXPECT_TRUE(readRegularFile(name, &contents, &err, kinds)) << name << ": " << err;
      EXPECT_EQ(contents, text) << name;
    }
  }
  // Starting from "old" shows that a successful read replaces what contents held rather than
  // appending to it.
  std::string contents = "old", err;
  EXPECT_TRUE(readRegularFile(write("empty", ""), &contents, &err));
  EXPECT_EQ(contents, "");
}

TEST_F(RegularFileTest, OpensInBlockingModeForTheCaller) {
  int fd;
  std::string err;
  ASSERT_TRUE(openRegularFile(write("data", "x"), &fd, &err));
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close(fd);
}

// Each is refused at once; a named pipe without a writer must not make open wait.
TEST_F(RegularFileTest, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(mkfifo((folder_ + "/pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink((folder_ + "/pipe").c_str(), (folder_ + "/link-to-pipe").c_str()), 0);
  struct Case {
    std::string path;
    FileKinds kinds;
    std::string err;
  } cases[] = {
      {folder_, FileKinds::kRegularOnly, "Is a directory"},
      {folder_, FileKinds::kRegularOrStream, "Is a directory"},
      {folder_ + "/pipe", FileKinds::kRegularOnly, "not a regular file"},
      {folder_ + "/pipe", FileKinds::kRegularOrStream, "not a regular file"},
      {folder_ + "/link-to-pipe", FileKinds::kRegularOnly, "not a regular file"},
      {"/dev/null", FileKinds::kRegularOnly, "not a regular file"},
      {folder_ + "/missing", FileKinds::kRegularOnly, "No such file or directory"},
  };
  for (const Case &c : cases) {
    // Any value but -1 will do here, so the later expectation shows that a failed open writes -1.
    int fd = 7;
    std::string err;
    EXPECT_FALSE(openRegularFile(c.path, &fd, &err, c.kinds)) << c.path;
    EXPECT_EQ(fd, -1) << c.path;
    EXPECT_EQ(err, c.err) << c.path;
    std::string contents;
    EXPECT_FALSE(readRegularFile(c.path, &contents, &err, c.kinds)) << c.path;
  }
}

TEST_F(RegularFileTest, StreamsMayBeCharacterDevicesOrStandardInput) {
  std::string contents = "old", err;
  EXPECT_TRUE(readRegularFile("/dev/null", &contents, &err, FileKinds::kRegularOrStream)) << err;
  EXPECT_EQ(contents, "");

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(::write(pipeEnds[1], "piped\n", 6), 6);
  // Closing the write end now gives the read end of file right after "piped\n".
  close(pipeEnds[1]);
  // Descriptor 0 is saved and restored around the read so later tests see the original standard
  // input.
  int savedInput = dup(STDIN_FILENO);
  ASSERT_NE(dup2(pipeEnds[0], STDIN_FILENO), -1);
  close(pipeEnds[0]);
  bool read = readRegularFile("/dev/stdin", &contents, &err, FileKinds::kRegularOrStream);
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  EXPECT_TRUE(read) << err;
  EXPECT_EQ(contents, "piped\n");
}

}  // namespace
