#include "movies/records/data-folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "movies/records/data-folder_testing.h"

// True when `path` names anything at all; a link counts even when it leads
// nowhere, so that reading it reports the fault.
static bool present(const std::string &path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool holdsDataFiles(const std::string &folder) {
  return present(folder + "/" + kActorFileName) || present(folder + "/" + kMovieFileName);
}

static bool failed(const std::string &what, std::string *problem) {
  *problem = what + ": " + strerror(errno);
  return false;
}

// The byte order a folder of data files holds, from its name.
static ByteOrder orderOfFolder(const std::string &folder) {
  std::string name = folder.substr(folder.find_last_of('/') + 1);
  return name == byteOrderFolder(ByteOrder::kBigEndian) ? ByteOrder::kBigEndian
                                                        : ByteOrder::kLittleEndian;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string orderFolderOf(const std::string &root, ByteOrder order) {
  std::string folder = withoutTrailingSlashes(root);
  return (folder == "/" ? "" : folder) + "/" + byteOrderFolder(order);
}

DataPathKind dataPathKind(const std::string &path) {
  if (holdsDataFiles(path)) return DataPathKind::kDataFolder;
  if (present(orderFolderOf(path, ByteOrder::kLittleEndian)) ||
      present(orderFolderOf(path, ByteOrder::kBigEndian))) {
    return DataPathKind::kDataRoot;
  }
  return DataPathKind::kDataFolder;
}

std::vector<DataFolder> dataFoldersToRead(const std::string &path, OrdersToRead orders) {
  if (dataPathKind(path) == DataPathKind::kDataFolder) {
    return {{path, orderOfFolder(withoutTrailingSlashes(path))}};
  }
  ByteOrder first = orders == OrdersToRead::kOneOrder ? kDataByteOrder : ByteOrder::kLittleEndian;
  ByteOrder second =
      first == ByteOrder::kLittleEndian ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;
  std::vector<DataFolder> folders;
  for (ByteOrder order : {first, second}) {
    std::string folder = orderFolderOf(path, order);
    if (present(folder)) folders.push_back({folder, order});
    if (orders == OrdersToRead::kOneOrder && !folders.empty()) break;
  }
  return folders;
}

bool rootHoldsData(const std::string &root) {
  return holdsDataFiles(orderFolderOf(root, ByteOrder::kLittleEndian)) ||
         holdsDataFiles(orderFolderOf(root, ByteOrder::kBigEndian));
}

bool statDataFiles(const std::string &folder, struct stat *actors, struct stat *movies,
                   std::string *problem) {
  if (stat((folder + "/" + kActorFileName).c_str(), actors) == 0 &&
      stat((folder + "/" + kMovieFileName).c_str(), movies) == 0) {
    return true;
  }
  return failed("cannot look at the data files in " + folder, problem);
}

// A file as a note names it.
static std::string describe(const struct stat &status) {
  char line[200];
  snprintf(line, sizeof line, "%llu %llu %lld %lld.%09ld %lld.%09ld",
           static_cast<unsigned long long>(status.st_dev),
           static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
           static_cast<long long>(status.st_mtim.tv_sec), static_cast<long>(status.st_mtim.tv_nsec),
           static_cast<long long>(status.st_ctim.tv_sec),
           static_cast<long>(status.st_ctim.tv_nsec));
  return line;
}

std::string dataFilesIdentity(const struct stat &actors, const struct stat &movies) {
  return std::string(kActorFileName) + " " + describe(actors) + "\n" + kMovieFileName + " " +
         describe(movies) + "\n";
}

static bool earlier(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A note written in a later tick than both files last changed stays true: any
// later change to a file gives it a change time no earlier than the note's,
// which voids the note even when the tick is the note's own.
bool writtenAfterDataFiles(const struct timespec &noteTime, const struct stat &actors,
                           const struct stat &movies) {
  return earlier(actors.st_ctim, noteTime) && earlier(movies.st_ctim, noteTime);
}

bool touchAfterDataFiles(int fd, const struct stat &actors, const struct stat &movies) {
  // A tick is a few milliseconds; a clock that does not move in a second is
  // given up on.
  for (int attempt = 0; attempt < 500; attempt++) {
    struct stat written;
    if (futimens(fd, nullptr) != 0 || fstat(fd, &written) != 0) return false;
    if (writtenAfterDataFiles(written.st_mtim, actors, movies)) return true;
    const struct timespec kWait = {0, 2000000};
    nanosleep(&kWait, nullptr);
  }
  return false;
}

std::string scratchPathOf(const std::string &path) { return path + ".new"; }

static std::string folderOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFolder(const std::string &folder, std::string *problem) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return failed("cannot sync " + folder, problem);
  bool synced = fsync(fd) == 0;
  if (!synced) failed("cannot sync " + folder, problem);
  close(fd);
  return synced;
}

bool writeScratchFile(const std::string &path, const std::string &bytes,
                      const std::function<bool(int fd)> &beforeSync, std::string *problem) {
  const std::string scratch = scratchPathOf(path);
  if (unlink(scratch.c_str()) != 0 && errno != ENOENT) {
    return failed("cannot write " + scratch, problem);
  }
  int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return failed("cannot write " + scratch, problem);
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  ok = ok && (!beforeSync || beforeSync(fd)) && fsync(fd) == 0;
  if (!ok) failed("cannot write " + path, problem);
  if (close(fd) != 0 && ok) ok = failed("cannot write " + path, problem);
  if (!ok) unlink(scratch.c_str());
  return ok;
}

bool putInPlace(const std::string &path, std::string *problem) {
  const std::string scratch = scratchPathOf(path);
  if (rename(scratch.c_str(), path.c_str()) != 0) {
    failed("cannot write " + path, problem);
    unlink(scratch.c_str());
    return false;
  }
  return syncFolder(folderOf(path), problem);
}

bool writeFileInOneStep(const std::string &path, const std::string &bytes,
                        const std::function<bool(int fd)> &beforeSync, std::string *problem) {
  return writeScratchFile(path, bytes, beforeSync, problem) && putInPlace(path, problem);
}

DataRootLock::~DataRootLock() {
  if (fd_ >= 0) close(fd_);
}

bool DataRootLock::take(const std::string &root, std::string *problem) {
  if (mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) {
    return failed("cannot create " + root, problem);
  }
  // The lock is on the folder itself, so no file of its own is left in it.
  fd_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return failed("cannot open " + root, problem);
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) {
    *problem = "another castdb run is writing " + root + "; try again once it has ended";
  } else {
    failed("cannot lock " + root, problem);
  }
  close(fd_);
  fd_ = -1;
  return false;
}

// A scratch copy of a data file (<name>.new, or <name>.new-XXXXXX of older
// runs) or an old file's second name (the same with ".old" after it).
static bool isLeftover(const std::string &entry) {
  for (const char *name : {kActorFileName, kMovieFileName}) {
    std::string scratch = std::string(name) + ".new";
    if (entry.compare(0, scratch.size(), scratch) == 0) return true;
  }
  return false;
}

// What a run writes into a byte-order folder, and so never carries over.
static bool isOwnEntry(const std::string &entry) {
  for (const char *name : {kActorFileName, kMovieFileName, kAgreementStampName, kNameIndexName}) {
    if (entry == name || entry == scratchPathOf(name)) return true;
  }
  return isLeftover(entry);
}

// The names in `folder` but "." and "..", sorted; none when it cannot be read.
static std::vector<std::string> entriesOf(const std::string &folder) {
  std::vector<std::string> names;
  DIR *entries = opendir(folder.c_str());
  if (entries == nullptr) return names;
  while (struct dirent *entry = readdir(entries)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(entries);
  std::sort(names.begin(), names.end());
  return names;
}

static void (*gAfterSystemCall)() = nullptr;

void setAfterSystemCallForTesting(void (*afterSystemCall)()) { gAfterSystemCall = afterSystemCall; }

// Each system call of a replacement passes through here, so that a test can
// stop the run right after any one of them.
static bool step(bool succeeded) {
  if (gAfterSystemCall != nullptr) gAfterSystemCall();
  return succeeded;
}

static bool isFolder(const std::string &path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Removes `path`, and all it holds when it is a folder.
static bool removeTree(const std::string &path) {
  bool removed = true;
  if (isFolder(path)) {
    for (const std::string &entry : entriesOf(path)) {
      removed = removeTree(path + "/" + entry) && removed;
    }
    return step(rmdir(path.c_str()) == 0) && removed;
  }
  return step(unlink(path.c_str()) == 0 || errno == ENOENT) && removed;
}

static std::string parentOf(const std::string &path) { return folderOf(path); }

static std::string nameOf(const std::string &path) {
  return path.substr(path.find_last_of('/') + 1);
}

// The prefix of the names of the generations beside `root` (a real path).
static std::string generationPrefixOf(const std::string &root) {
  return "." + nameOf(root) + ".castdb-";
}

static bool realPathOf(const std::string &path, std::string *real) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return false;
  *real = resolved;
  return true;
}

std::vector<std::string> leftoversOf(const std::string &root) {
  std::vector<std::string> leftovers;
  std::string real;
  if (!realPathOf(root, &real) || real == "/") return leftovers;
  const std::string parent = parentOf(real), prefix = generationPrefixOf(real);
  for (const std::string &entry : entriesOf(parent)) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      leftovers.push_back((parent == "/" ? "" : parent) + "/" + entry);
    }
  }
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string folder = orderFolderOf(root, order);
    for (const std::string &entry : entriesOf(folder)) {
      if (isLeftover(entry)) leftovers.push_back(folder + "/" + entry);
    }
  }
  return leftovers;
}

bool removeLeftover(const std::string &leftover) { return removeTree(leftover); }

RootGeneration::~RootGeneration() { abandon(); }

void RootGeneration::abandon() {
  if (!folder_.empty()) removeTree(folder_);
  folder_.clear();
}

bool RootGeneration::begin(const std::string &root, std::string *problem) {
  abandon();
  if (!realPathOf(root, &root_) || root_ == "/") {
    return failed("cannot write a database in " + root, problem);
  }
  std::string pattern = parentOf(root_) + "/" + generationPrefixOf(root_) + "XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    return failed("cannot create a folder beside " + root, problem);
  }
  folder_ = pattern;
  struct stat rootStatus;
  if (stat(root_.c_str(), &rootStatus) == 0) chmod(folder_.c_str(), rootStatus.st_mode & 07777);
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string folder = folder_ + "/" + byteOrderFolder(order);
    if (mkdir(folder.c_str(), 0777) != 0) {
      failed("cannot create " + folder, problem);
      abandon();
      return false;
    }
  }
  return true;
}

namespace {

// What goes over from the old root to the new one: the files by a second
// name, the folders themselves, which come back if the swap fails.
class CarriedOver {
 public:
  bool carry(const std::string &from, const std::string &to, std::string *problem) {
    if (isFolder(from)) {
      if (!step(rename(from.c_str(), to.c_str()) == 0)) {
        return failed("cannot move " + from + " to the new database", problem);
      }
      moved_.push_back({from, to});
      return true;
    }
    if (!step(link(from.c_str(), to.c_str()) == 0)) {
      return failed("cannot link " + from + " into the new database", problem);
    }
    return true;
  }

  void putBack() {
    for (const auto &[from, to] : moved_) step(rename(to.c_str(), from.c_str()) == 0);
    moved_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>> moved_;
};

}  // namespace

bool RootGeneration::swapIn(std::string *problem) {
  CarriedOver carried;
  bool ready = true;
  for (const std::string &entry : entriesOf(root_)) {
    bool orderFolder = entry == byteOrderFolder(ByteOrder::kLittleEndian) ||
                       entry == byteOrderFolder(ByteOrder::kBigEndian);
    if (!ready || orderFolder) continue;
    ready = carried.carry(root_ + "/" + entry, folder_ + "/" + entry, problem);
  }
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string from = root_ + "/" + byteOrderFolder(order),
                to = folder_ + "/" + byteOrderFolder(order);
    // A byte-order folder that is a link to elsewhere gives way to a folder.
    for (const std::string &entry : isFolder(from) ? entriesOf(from) : std::vector<std::string>()) {
      if (ready && !isOwnEntry(entry)) {
        ready = carried.carry(from + "/" + entry, to + "/" + entry, problem);
      }
    }
    ready = ready && step(syncFolder(to, problem));
  }
  ready = ready && step(syncFolder(folder_, problem));
  // One exchange of the two folders; where the file system cannot exchange,
  // the old root steps aside first, and a stop between the two renames leaves
  // no root rather than a mix of two.
  bool swapped = ready && step(renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, root_.c_str(),
                                         RENAME_EXCHANGE) == 0);
  if (ready && !swapped && (errno == EINVAL || errno == ENOSYS)) {
    std::string aside = folder_ + ".old";
    swapped = step(rename(root_.c_str(), aside.c_str()) == 0);
    if (swapped && !step(rename(folder_.c_str(), root_.c_str()) == 0)) {
      step(rename(aside.c_str(), root_.c_str()) == 0);
      swapped = false;
    }
    if (swapped) folder_ = aside;
  }
  if (ready && !swapped) failed("cannot put the new database in place of " + root_, problem);
  if (!swapped) {
    carried.putBack();
    return false;
  }
  std::string notSynced;
  step(syncFolder(parentOf(root_), &notSynced));
  abandon();
  return true;
}

namespace {

// What the signal handler removes: paths written whole before a slot is
// marked used, so that the handler reads no half-written path.
const int kScratchSlots = 32;
const int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct ScratchSlot {
  char path[PATH_MAX];
  volatile sig_atomic_t used;
};
ScratchSlot gScratch[kScratchSlots];
struct sigaction gPreviousActions[3];

void removeScratchAndEnd(int signal) {
  for (ScratchSlot &slot : gScratch) {
    if (slot.used && unlink(slot.path) != 0) rmdir(slot.path);
  }
  for (int i = 0; i < 3; i++) sigaction(kCaughtSignals[i], &gPreviousActions[i], nullptr);
  raise(signal);
}

sigset_t caughtSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int caught : kCaughtSignals) sigaddset(&set, caught);
  return set;
}

}  // namespace

ScratchFiles::ScratchFiles() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = removeScratchAndEnd;
  action.sa_mask = caughtSignals();
  for (int i = 0; i < 3; i++) sigaction(kCaughtSignals[i], &action, &gPreviousActions[i]);
}

ScratchFiles::~ScratchFiles() {
  for (int i = 0; i < 3; i++) sigaction(kCaughtSignals[i], &gPreviousActions[i], nullptr);
  clear();
}

bool ScratchFiles::add(const std::string &path) {
  for (ScratchSlot &slot : gScratch) {
    if (slot.used || path.size() >= sizeof slot.path) continue;
    memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return true;
  }
  return false;
}

void ScratchFiles::clear() {
  for (ScratchSlot &slot : gScratch) slot.used = 0;
}

SignalsHeld::SignalsHeld() {
  sigset_t set = caughtSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

SignalsHeld::~SignalsHeld() {
  sigset_t set = caughtSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
