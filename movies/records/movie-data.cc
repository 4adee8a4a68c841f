/*
 * Opens each data file, reads its size and maps it whole, read-only and shared, for as long as the
 * MovieData lives. The mapped bytes are viewed in a chosen byte order and handed to the record
 * reader. The header checks decode only the record count and the bounds of the offset table.
 * usable() runs these checks in both orders, to tell data of the other byte order from damage.
 * release(), which the destructors call, unmaps and closes each file.
 */
#include "movies/records/movie-data.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "movies/records/agreement-stamp.h"
#include "movies/records/data-folder.h"
#include "support/regular-file.h"

MovieData::File::File(const std::string &path) : path_(path) {
  struct stat status;
  // On failure fd_ stays -1 and size_ stays 0, so headerDamage() later reports the file as empty.
  if (!openRegularFile(path, &fd_, &openProblem_)) return;
  if (fstat(fd_, &status) != 0) {
    openProblem_ = strerror(errno);
    return;
  }
  size_ = static_cast<uint64_t>(status.st_size);
  // An empty file cannot be mapped, and one too large for a 32-bit size is
  // left unmapped as well.
  if (size_ == 0 || size_ > std::numeric_limits<uint32_t>::max()) return;
  void *map = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
  // A failed map leaves map_ null; bytes() then gives an empty view, and headerDamage() says the
  // file cannot be mapped.
  if (map != MAP_FAILED) map_ = map;
}

void MovieData::File::release() {
  // Resetting both members makes a second call, such as release() followed by the destructor, do
  // nothing.
  if (map_ != nullptr) munmap(const_cast<void *>(map_), size_);
  map_ = nullptr;
  if (fd_ != -1) close(fd_);
  fd_ = -1;
}

DataBytes MovieData::File::bytes(ByteOrder order) const {
  return DataBytes(static_cast<const unsigned char *>(map_),
                   map_ == nullptr ? 0 : static_cast<uint32_t>(size_), order);
}

std::string MovieData::File::headerDamage(ByteOrder order) const {
  const std::string prefix = "Damaged movie data file " + path_ + ": ";
  if (map_ == nullptr) {
    return prefix + (size_ == 0 ? "the file is empty" : "the file cannot be mapped");
  }
  int32_t count;
  DataFault fault;
  if (decodeRecordCount(bytes(order), &count, &fault)) return "";
  // A fault at the count itself means the file is shorter than the count; any other fault comes
  // from the table, and count then holds the decoded value.
  if (fault.field == DataField::kRecordCount) {
    return prefix + "the file is too short for its record count";
  }
  return prefix + "its header counts " + std::to_string(count) +
         " records, more than the file holds (damaged, or data of the other byte order)";
}

// records_ is declared after actors_ and movies_, so it is built from views of files that are
// already mapped.
MovieData::MovieData(const std::string &directory, ByteOrder order)
    : order_(order),
      folder_(withoutTrailingSlashes(directory)),
      actors_(directory + "/" + kActorFileName),
      movies_(directory + "/" + kMovieFileName),
      records_(actors_.bytes(order), actors_.path(), movies_.bytes(order), movies_.path(),
               movies_.fd()) {
  if (agreementStamped(directory, actors_.fd(), movies_.fd())) {
    records_.noteListsAgree();
    records_.noteRecordsInTableOrder();
  }
}

MovieData::~MovieData() {
  actors_.release();
  movies_.release();
}

bool MovieData::usable(std::string *err) const {
  ByteOrder other =
      order_ == ByteOrder::kBigEndian ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian;
  // A count of the other byte order, read in this one, is larger than any file.
  bool otherOrder = actors_.headerDamage(other).empty() && movies_.headerDamage(other).empty();
  *err = actors_.headerDamage(order_);
  if (err->empty()) *err = movies_.headerDamage(order_);
  // The wrong order is named only when both files fit the other order; otherwise the damage found
  // in this order stands.
  if (!err->empty() && otherOrder) {
    *err = "Movie data of the wrong byte order: " + folder_ + " holds " + byteOrderFolder(other) +
           " data, and this program reads " + byteOrderFolder(order_) + " data";
  }
  return err->empty();
}
