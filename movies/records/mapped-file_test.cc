/*
 * Checks that mapWholeFile() gives readers of one file of one size a single mapping that lasts
 * until the last reader unmaps it, and that it maps nothing for a missing or empty file.
 */
#include "movies/records/mapped-file.h"

#include <string.h>
#include <sys/mman.h>

#include "gtest/gtest.h"
#include "movies/testing/test-data-files.h"

namespace {

TEST(MappedFileTest, ReadersOfOneFileShareItsMappingUntilTheLastLetsGo) {
  TemporaryFolder temporary;
  const std::string path = temporary.path() + "/actordata";
  writeBytes(path, Bytes{0, 0, 0, 0, 'A', 'l'});
  MappedFile first = mapWholeFile(path);
  MappedFile second = mapWholeFile(path);
  ASSERT_NE(MAP_FAILED, first.fileMap);
  EXPECT_EQ(first.fileMap, second.fileMap);
  // Every reader opens its own descriptor, even when the mapping is shared.
  EXPECT_NE(first.fd, second.fd);
  unmapWholeFile(first);
  // The mapping has two users, so it stays readable after the first one lets go.
  EXPECT_EQ(0, memcmp("Al", static_cast<const char *>(second.fileMap) + 4, 2));

  // A file of another size is another mapping, even at the same inode.
  writeBytes(path, Bytes(8, 0));
  MappedFile longer = mapWholeFile(path);
  EXPECT_NE(second.fileMap, longer.fileMap);
  EXPECT_EQ(8u, longer.fileSize);
  unmapWholeFile(second);
  unmapWholeFile(longer);
}

TEST(MappedFileTest, MapsNothingForAMissingOrEmptyFile) {
  TemporaryFolder temporary;
  MappedFile missing = mapWholeFile(temporary.path() + "/none");
  EXPECT_EQ(-1, missing.fd);
  EXPECT_EQ(MAP_FAILED, missing.fileMap);
  writeBytes(temporary.path() + "/empty", Bytes());
  MappedFile empty = mapWholeFile(temporary.path() + "/empty");
  EXPECT_NE(-1, empty.fd);
  // An empty file opens but is not mapped; headerDamage() tells it apart from an unmappable file
  // because fileSize is 0.
  EXPECT_EQ(MAP_FAILED, empty.fileMap);
  EXPECT_EQ("Damaged movie data file " + temporary.path() + "/empty: the file is empty",
            headerDamage(empty));
  // Unmapping is safe to call on failures: it skips MAP_FAILED and an fd of -1.
  unmapWholeFile(missing);
  unmapWholeFile(empty);
}

}  // namespace
