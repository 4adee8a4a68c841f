/*
 * Each test builds a layout under a fresh TemporaryFolder, either with shell commands or with
 * writeBytes, then checks what the data-folder functions make of it: how a named path is read,
 * when a root holds data, how order folders are joined, one-step writes, the root lock, leftovers
 * of interrupted runs, and signal handling. The signal tests fork, so that a child ended by its
 * signal is seen through waitpid and the test runner itself lives on.
 */
#include "movies/records/data-folder.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "movies/testing/test-data-files.h"

namespace {

// Renders each folder as its path relative to `base` plus "=big" or "=little", separated by
// spaces; for example <base>/d/big-endian read big-endian gives "d/big-endian=big". The substr
// assumes every path starts with `base` and one slash.
std::string describe(const std::vector<DataFolder> &folders, const std::string &base) {
  std::string text;
  for (const DataFolder &folder : folders) {
    text += (text.empty() ? "" : " ") + folder.path.substr(base.size() + 1) +
            (folder.order == ByteOrder::kBigEndian ? "=big" : "=little");
  }
  return text;
}

// Layouts are made by shell commands under a fresh folder; `path` is named
// relative to it.
TEST(DataFolderTest, ReadsAFolderOfFilesOrTheOrdersOfARoot) {
  // `own` is this build's byte order, which kOneOrder prefers when a root holds both folders; in
  // the first case that makes `one` "d/<own>-endian=<own>".
  const std::string other = kDataByteOrder == ByteOrder::kLittleEndian ? "big" : "little";
  const std::string own = other == "big" ? "little" : "big";
  const struct {
    const char *layout;
    const char *path;
    std::string every, one;
  } cases[] = {
      {"mkdir -p d/little-endian d/big-endian && touch d/little-endian/actordata", "d",
       "d/little-endian=little d/big-endian=big", "d/" + own + "-endian=" + own},
      {"mkdir -p d/big-endian", "d/", "d/big-endian=big", "d/big-endian=big"},
      {"mkdir -p d/little-endian", "d//", "d/little-endian=little", "d/little-endian=little"},
      // A folder that holds a data file is read as one, whatever else it holds.
      {"mkdir -p d/big-endian/big-endian && touch d/big-endian/moviedata", "d/big-endian",
       "d/big-endian=big", "d/big-endian=big"},
      {"mkdir -p d/big-endian && touch d/big-endian/actordata", "d/big-endian//",
       "d/big-endian//=big", "d/big-endian//=big"},
      {"mkdir -p copy/little-endian && ln -s nowhere copy/actordata", "copy", "copy=little",
       "copy=little"},
      // Nothing there: the path itself, so that reading it names the missing file.
      {"true", "nowhere", "nowhere=little", "nowhere=little"},
      {"mkdir empty", "empty/big-endian", "empty/big-endian=big", "empty/big-endian=big"},
  };
  for (const auto &c : cases) {
    // A fresh folder per case, so no case's layout is seen by the next.
    TemporaryFolder temporary;
    const std::string base = temporary.path();
    // A layout that fails to build stops the test, since the checks after it would then mean
    // nothing.
    ASSERT_EQ(0, system(("cd " + base + " && " + c.layout).c_str())) << c.layout;
    EXPECT_EQ(c.every,
              describe(dataFoldersToRead(base + "/" + c.path, OrdersToRead::kEveryOrder), base))
        << c.layout;
    EXPECT_EQ(c.one,
              describe(dataFoldersToRead(base + "/" + c.path, OrdersToRead::kOneOrder), base))
        << c.layout;
  }
}

TEST(DataFolderTest, ARootHoldsDataWhenEitherOrderHoldsAFile) {
  const std::pair<const char *, bool> cases[] = {
      {"true", false},
      {"mkdir -p r/little-endian r/big-endian", false},
      {"mkdir -p r/big-endian && touch r/big-endian/moviedata", true},
      {"mkdir -p r/little-endian && touch r/little-endian/actordata", true},
      {"mkdir -p r && touch r/actordata r/moviedata", false},
  };
  // The last case has data files directly in r but no byte-order folder, and still counts as
  // holding no data.
  for (const auto &[layout, holds] : cases) {
    TemporaryFolder temporary;
    ASSERT_EQ(0, system(("cd " + temporary.path() + " && " + layout).c_str())) << layout;
    EXPECT_EQ(holds, rootHoldsData(temporary.path() + "/r")) << layout;
  }
}

TEST(DataFolderTest, JoinsAnOrderFolderWithoutADoubledSlash) {
  // Trailing slashes collapse to one, and "/" stays "/", so the root gives "/big-endian" rather
  // than "//big-endian".
  const std::pair<const char *, const char *> cases[] = {
      {"db", "db/big-endian"}, {"db/", "db/big-endian"}, {"db//", "db/big-endian"},
      {"/", "/big-endian"},    {"//", "/big-endian"},    {"./", "./big-endian"},
  };
  for (const auto &[root, folder] : cases) {
    EXPECT_EQ(folder, orderFolderOf(root, ByteOrder::kBigEndian)) << root;
  }
}

}  // namespace

namespace {

TEST(DataFolderTest, WritesAFileInOneStepOverWhateverLaysInTheScratchFilesWay) {
  TemporaryFolder temporary;
  // Unlike the tests above, every case here shares one folder; the rm -rf at the start of each
  // case clears both names first.
  const std::string folder = temporary.path(), path = folder + "/note";
  const struct {
    const char *layout;  // what stands where the file and its scratch file go
    bool written;
    std::string problem;
  } cases[] = {
      {"true", true, ""},
      {"echo old > note", true, ""},
      {"echo crash > note.new", true, ""},
      {"mkfifo note.new", true, ""},
      // A link at the scratch name is removed, not written through.
      {"echo outside > outside && ln -s outside note.new", true, ""},
      {"mkdir note.new", false, "cannot write " + path + ".new: Is a directory"},
      {"mkdir note", false, "cannot write " + path + ": Is a directory"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(0, system(("cd " + folder + " && rm -rf note note.new && " + c.layout).c_str()));
    std::string problem;
    EXPECT_EQ(c.written, writeFileInOneStep(path, "new\n", nullptr, &problem)) << c.layout;
    EXPECT_EQ(c.problem, problem) << c.layout;
    if (c.written) {
      EXPECT_EQ("new\n", readFile(path)) << c.layout;
    }
    // The scratch name must be gone afterwards, except when the failure was at the scratch name
    // itself (the directory case), where the check is skipped.
    if (c.problem.find(".new:") == std::string::npos) {
      EXPECT_NE(0, access((path + ".new").c_str(), F_OK)) << c.layout;
    }
  }
  // The file behind the link at the scratch name keeps its content, which shows the link was
  // removed and not written through.
  EXPECT_EQ("outside\n", readFile(folder + "/outside"));
}

TEST(DataFolderTest, ABeforeSyncThatFailsLeavesTheOldFile) {
  TemporaryFolder temporary;
  const std::string path = temporary.path() + "/note";
  writeBytes(path, Bytes{'o', 'l', 'd'});
  std::string problem;
  // Sets errno before failing, so the problem carries that reason, "Input/output error", and names
  // the file's own path.
  auto fail = [](int) {
    errno = EIO;
    return false;
  };
  EXPECT_FALSE(writeFileInOneStep(path, "new", fail, &problem));
  EXPECT_EQ("cannot write " + path + ": Input/output error", problem);
  EXPECT_EQ("old", readFile(path));
  EXPECT_NE(0, access((path + ".new").c_str(), F_OK));
}

TEST(DataFolderTest, OneRunAtATimeHoldsARoot) {
  TemporaryFolder temporary;
  const std::string root = temporary.path() + "/db";
  std::string problem;
  {
    DataRootLock first, second;
    ASSERT_TRUE(first.take(root, &problem)) << problem;
    // The second lock is refused even from the same process while the first lives.
    EXPECT_FALSE(second.take(root, &problem));
    EXPECT_EQ("another castdb run is writing " + root + "; try again once it has ended", problem);
  }
  DataRootLock again;
  EXPECT_TRUE(again.take(root, &problem)) << problem;
  DataRootLock nowhere;
  // take makes the root folder but not its missing parent, so this fails with the reason from
  // creating it.
  EXPECT_FALSE(nowhere.take(root + "/missing/db", &problem));
  EXPECT_EQ("cannot create " + root + "/missing/db: No such file or directory", problem);
}

TEST(DataFolderTest, FindsWhatAnInterruptedRunLeftAndRemovesIt) {
  TemporaryFolder temporary;
  const std::string base = temporary.path(), root = base + "/db";
  // .dbx.castdb-x sits beside a root with another name and must stay; `other`, .lists-agree.new
  // and actordatanew are not expected as leftovers.
  ASSERT_EQ(0, system(("cd " + base +
                       " && mkdir -p db/little-endian .db.castdb-Ab12Cd/big-endian other "
                       ".dbx.castdb-x && touch .db.castdb-Ab12Cd/big-endian/actordata "
                       ".db.castdb-Zz && cd db/little-endian && touch actordata moviedata "
                       "actordata.new moviedata.new-Ab12Cd actordata.new-x.old .lists-agree "
                       ".lists-agree.new actordatanew")
                          .c_str()));
  // The comparison is of ordered vectors: the leftovers beside the root come first, then the
  // scratch files in the byte-order folder, each group in name order.
  const std::vector<std::string> leftovers = {
      base + "/.db.castdb-Ab12Cd", base + "/.db.castdb-Zz", root + "/little-endian/actordata.new",
      root + "/little-endian/actordata.new-x.old", root + "/little-endian/moviedata.new-Ab12Cd"};
  EXPECT_EQ(leftovers, leftoversOf(root));
  // A trailing slash on the root gives the same list.
  EXPECT_EQ(leftovers, leftoversOf(root + "/"));
  for (const std::string &leftover : leftovers) EXPECT_TRUE(removeLeftover(leftover)) << leftover;
  EXPECT_EQ(std::vector<std::string>(), leftoversOf(root));
  EXPECT_EQ(0, access((base + "/.dbx.castdb-x").c_str(), F_OK));
  // A root that does not exist gives no leftovers.
  EXPECT_EQ(std::vector<std::string>(), leftoversOf(base + "/missing"));
}

// A signal that ends the program removes the scratch files held, and the
// program still ends by that signal.
TEST(DataFolderTest, ASignalRemovesTheScratchFilesHeldAndEndsTheProgram) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TemporaryFolder temporary;
    const std::string held = temporary.path() + "/held", kept = temporary.path() + "/kept";
    writeBytes(held, Bytes{1});
    writeBytes(kept, Bytes{2});
    // The child adds only `held`; `kept` is never added, so it must survive the signal.
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      ScratchFiles scratch;
      scratch.add(held);
      raise(signal);
      // Reached only when the signal did not end the child, which the WIFSIGNALED check then
      // reports.
      _exit(0);
    }
    int status;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_NE(0, access(held.c_str(), F_OK)) << signal;
    EXPECT_EQ(0, access(kept.c_str(), F_OK)) << signal;
  }
}

// While signals are held, one that comes waits; once released it ends the
// program, removing the scratch files then held.
TEST(DataFolderTest, ASignalWaitsWhileSignalsAreHeld) {
  TemporaryFolder temporary;
  const std::string held = temporary.path() + "/held", marker = temporary.path() + "/marker";
  writeBytes(held, Bytes{1});
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    ScratchFiles scratch;
    scratch.add(held);
    {
      SignalsHeld signalsHeld;
      raise(SIGTERM);
      writeBytes(marker, Bytes{1});
    }
    _exit(0);
  }
  int status;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // The marker shows the signal did not end the child while held, and the missing `held` shows the
  // scratch files were removed once it did.
  EXPECT_EQ(0, access(marker.c_str(), F_OK));
  EXPECT_NE(0, access(held.c_str(), F_OK));
}

}  // namespace
