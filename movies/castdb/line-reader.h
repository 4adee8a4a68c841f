// Reads a text file line by line, gunzipping it on the way when it is
// gzip-compressed, so that a file of any size is held one buffer at a time.
#ifndef MOVIES_CASTDB_LINE_READER_H_
#define MOVIES_CASTDB_LINE_READER_H_

#include <stddef.h>
#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

class LineReader {
 public:
  static const size_t kLongestLine = 64 << 20;

  // A reader that refuses lines longer than `longestLine` bytes, so that a file
  // without line breaks is never held whole.
  explicit LineReader(size_t longestLine = kLongestLine);
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // Opens `path`, compressed or plain: a regular file, standard input or a
  // character device. Returns false with `problem` set when it cannot be opened or
  // is another kind of file, such as a folder or a named pipe.
  bool open(const std::string &path, std::string *problem);

  // Sets `line` to the next line without its line break; the view lasts until the
  // next call. Returns false at the end of the file and when reading fails, with
  // `problem` set in the second case only (a damaged or cut-short compressed file,
  // a line that is too long, a read error).
  bool nextLine(std::string_view *line, std::string *problem);

 private:
  // Reads more of the file behind the unread bytes, growing the buffer for a line
  // longer than it. Returns false with `problem` set when reading fails.
  bool fill(std::string *problem);
  std::string describeError(int zlibError) const;

  gzFile file_;
  size_t longestLine_;
  std::string path_;
  std::vector<char> buffer_;
  size_t start_;  // first unread byte
  size_t end_;    // end of the bytes read
  bool atEnd_;
};

#endif  // MOVIES_CASTDB_LINE_READER_H_
