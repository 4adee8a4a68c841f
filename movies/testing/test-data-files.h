// Helpers of the movie tests that make and read data files.
#ifndef MOVIES_TESTING_TEST_DATA_FILES_H_
#define MOVIES_TESTING_TEST_DATA_FILES_H_

#include <string>
#include <vector>

#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/records/movie-data-format.h"
#include "movies/records/movie-records.h"

typedef std::vector<unsigned char> Bytes;

// A new empty folder under the test's temporary folder, removed with all it holds
// when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder &) = delete;
  TemporaryFolder &operator=(const TemporaryFolder &) = delete;

  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

void writeBytes(const std::string &fileName, const Bytes &bytes);
// The file's bytes; a file that cannot be read fails the test and gives none.
std::string readFile(const std::string &fileName);
Bytes readBytes(const std::string &fileName);

// Writes both files of `files` into `folder` as actordata and moviedata.
void writeMovieDataFiles(const std::string &folder, const MovieDataFiles &files);

// True when the offsets rise through both tables of `records`: what castdb's
// note vouches for besides the lists' agreement.
bool recordsInTableOrder(const MovieRecords &records);

// Collects what the readers of the mapped files report while it lives, in place
// of the program's reporter (one at a time).
class DamageRecorder {
 public:
  DamageRecorder();
  ~DamageRecorder();
  DamageRecorder(const DamageRecorder &) = delete;
  DamageRecorder &operator=(const DamageRecorder &) = delete;

  // The messages reported so far, first to last.
  const std::vector<std::string> &messages() const;

 private:
  DamageReporter replaced_;
};

// Credits whose records fall on the worked positions of the format: names of 2, 5
// and 6 bytes ("Al", "Bobby", "Carmen"), titles of 3 and 4 bytes ("Cab" of 1900 with
// Al and Bobby, "Dusk" of 1844 with Carmen), given out of order.
MovieCredits workedExampleCredits();

#endif  // MOVIES_TESTING_TEST_DATA_FILES_H_
