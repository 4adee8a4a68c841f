#include "movies/records/data-folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "movies/testing/test-data-files.h"

namespace {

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
    TemporaryFolder temporary;
    const std::string base = temporary.path();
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
  for (const auto &[layout, holds] : cases) {
    TemporaryFolder temporary;
    ASSERT_EQ(0, system(("cd " + temporary.path() + " && " + layout).c_str())) << layout;
    EXPECT_EQ(holds, rootHoldsData(temporary.path() + "/r")) << layout;
  }
}

TEST(DataFolderTest, JoinsAnOrderFolderWithoutADoubledSlash) {
  const std::pair<const char *, const char *> cases[] = {
      {"db", "db/big-endian"}, {"db/", "db/big-endian"}, {"db//", "db/big-endian"},
      {"/", "/big-endian"},    {"//", "/big-endian"},    {"./", "./big-endian"},
  };
  for (const auto &[root, folder] : cases) {
    EXPECT_EQ(folder, orderFolderOf(root, ByteOrder::kBigEndian)) << root;
  }
}

}  // namespace
