// The one owner of a folder of movie data and of what lies in it: the names of
// the two data files and of the files beside them, the rule by which a path
// that a user names is read (a folder that holds the data files itself, or a
// data root that holds little-endian/ and big-endian/, as castdb writes it),
// the identity of the two files that the notes beside them record, the one way
// a file is written into such a folder, the lock of a data root that one
// writing run holds, and what an interrupted run leaves behind. castlist,
// castchain and castdb all go through it.
#ifndef MOVIES_RECORDS_DATA_FOLDER_H_
#define MOVIES_RECORDS_DATA_FOLDER_H_

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "movies/records/movie-data-format.h"

inline constexpr const char *kActorFileName = "actordata";
inline constexpr const char *kMovieFileName = "moviedata";
// castdb's note that the files' lists agree (records/agreement-stamp) and its
// index of their names (castdb/name-index): hidden, as they are no data.
inline constexpr const char *kAgreementStampName = ".lists-agree";
inline constexpr const char *kNameIndexName = ".name-index";

struct DataFolder {
  std::string path;
  ByteOrder order;
};

// True when `folder` holds actordata or moviedata (a link counts, even one that
// leads nowhere).
bool holdsDataFiles(const std::string &folder);

// How a named path is read.
enum class DataPathKind { kDataFolder, kDataRoot };

// kDataFolder when `path` holds actordata or moviedata itself, or holds
// neither byte-order folder, so that reading it names the file that is
// missing; otherwise kDataRoot.
DataPathKind dataPathKind(const std::string &path);

// `path` without the slashes it ends in; "/" stays "/".
std::string withoutTrailingSlashes(std::string path);

// <root>/<folder of `order`>, without a doubled slash.
std::string orderFolderOf(const std::string &root, ByteOrder order);

// What a command wants of a data root: every byte order it holds, or one.
enum class OrdersToRead { kEveryOrder, kOneOrder };

// The folders to read for `path`, never none. A folder of data files is
// `path` itself as named, read big-endian when it is named big-endian and little-endian
// otherwise. A data root gives each byte-order folder present, or for
// kOneOrder the one of this build's byte order when present, else the other.
std::vector<DataFolder> dataFoldersToRead(const std::string &path, OrdersToRead orders);

// True when either byte-order folder of `root` holds actordata or moviedata.
bool rootHoldsData(const std::string &root);

// Sets `actors` and `movies` to the status of <folder>/actordata and
// <folder>/moviedata; false with `problem` set when either cannot be looked at.
bool statDataFiles(const std::string &folder, struct stat *actors, struct stat *movies,
                   std::string *problem);

// The lines that name the two data files as they are now, by device, inode,
// size and modification and change times: what a note about the files records,
// and any change to a file changes.
std::string dataFilesIdentity(const struct stat &actors, const struct stat &movies);

// File times tick coarsely (every few milliseconds): a file written again in
// the tick of its last change keeps its change time. So a note counts only when
// it was last modified at `noteTime` in a later tick than both files last
// changed; true then.
bool writtenAfterDataFiles(const struct timespec &noteTime, const struct stat &actors,
                           const struct stat &movies);

// Touches the open file `fd` until its modification time is in a later tick
// than both files last changed, waiting a few milliseconds at a time; false
// when it cannot be touched or the clock does not move in a second.
bool touchAfterDataFiles(int fd, const struct stat &actors, const struct stat &movies);

// Writes `bytes` to the scratch file of `path`, <path>.new, made afresh:
// whatever a crash left there goes first, and nothing there is followed or
// waited on. Then runs `beforeSync` on the open file when given, and syncs it.
// Returns false with `problem` set ("cannot write <file>: <reason>") and no
// scratch file left when any step fails.
bool writeScratchFile(const std::string &path, const std::string &bytes,
                      const std::function<bool(int fd)> &beforeSync, std::string *problem);

// Renames the scratch file of `path` over it and syncs the folder. False with
// `problem` set ("cannot write <path>: <reason>") when the rename fails; the
// scratch file then goes.
bool putInPlace(const std::string &path, std::string *problem);

// writeScratchFile, then putInPlace: the one way a file is written into a data
// folder, so that a reader sees the old file or the whole new one.
bool writeFileInOneStep(const std::string &path, const std::string &bytes,
                        const std::function<bool(int fd)> &beforeSync, std::string *problem);

// The scratch name of `path`.
std::string scratchPathOf(const std::string &path);

// Syncs the folder itself, so that the names renamed into it last; false with
// `problem` set when it cannot.
bool syncFolder(const std::string &folder, std::string *problem);

// While a DataRootLock holds a data root, no other castdb run writes it: the
// second one is refused rather than racing the first.
class DataRootLock {
 public:
  DataRootLock() = default;
  ~DataRootLock();
  DataRootLock(const DataRootLock &) = delete;
  DataRootLock &operator=(const DataRootLock &) = delete;

  // Takes the lock of the folder `root`, creating it when it is missing.
  // False with `problem` set when another run holds it or the folder cannot
  // be made or opened.
  bool take(const std::string &root, std::string *problem);

 private:
  int fd_ = -1;
};

// A new generation of a data root, built whole in a folder beside it and then
// swapped in by one exchange of the two folders, so that a reader of plain
// paths (<root>/little-endian/actordata) finds the old database or the new
// one, and a run stopped at any moment leaves one of them whole: both byte
// orders, their notes and their name indexes change in one step. Whatever
// else the root and its byte-order folders hold goes over to the new one.
// The old generation is removed once the new one is in. The caller holds the
// root's DataRootLock.
class RootGeneration {
 public:
  RootGeneration() = default;
  // Removes the new generation unless it was swapped in.
  ~RootGeneration();
  RootGeneration(const RootGeneration &) = delete;
  RootGeneration &operator=(const RootGeneration &) = delete;

  // Makes the new generation, with both byte-order folders, beside `root`,
  // which exists. False with `problem` set when it cannot.
  bool begin(const std::string &root, std::string *problem);

  // The folder that is written as the data root until the swap.
  const std::string &folder() const { return folder_; }

  // Puts the new generation in the root's place in one step and removes the
  // old one. False with `problem` set, and the old root as it was, when it
  // cannot be swapped in.
  bool swapIn(std::string *problem);

  // Removes the new generation.
  void abandon();

 private:
  std::string root_;    // the root's real path
  std::string folder_;  // the new generation, beside it
};

// The folders that interrupted writing runs left beside `root` (new
// generations never swapped in, or old ones not yet removed), and the scratch
// files they left in its byte-order folders, which no reader ever opens.
std::vector<std::string> leftoversOf(const std::string &root);

// Removes a leftover that leftoversOf names, folder and all; false when it
// cannot all go.
bool removeLeftover(const std::string &leftover);

// While it lives, a signal that ends the program (SIGINT, SIGTERM, SIGHUP)
// first removes the scratch files added to it; the program then ends by that
// signal as it would have. One at a time.
class ScratchFiles {
 public:
  ScratchFiles();
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles &) = delete;
  ScratchFiles &operator=(const ScratchFiles &) = delete;

  // Adds a file, or an empty folder once its files are gone, to remove on a
  // signal; false when too many are held.
  bool add(const std::string &path);
  // Forgets them all, as they have been put in place or removed.
  void clear();
};

// Holds off the signals that end the program while it lives, so that the
// steps of a replacement are done whole; they are taken when it goes.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;
};

#endif  // MOVIES_RECORDS_DATA_FOLDER_H_
