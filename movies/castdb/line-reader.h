// Reads a text file line by line, gunzipping it on the way when it is
// gzip-compressed, so that a file of any size is held one buffer at a time. The
// lines are UTF-8: a byte-order mark that opens the file is skipped, and a line
// that is not UTF-8 stops the reading.
#ifndef MOVIES_CASTDB_LINE_READER_H_
#define MOVIES_CASTDB_LINE_READER_H_

#include <stddef.h>
#include <stdint.h>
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

  // Opens `path`, compressed or plain: a regular file, the program's standard
  // input (a pipe, say) or the null device. Returns false with `problem` set
  // when it cannot be opened or is another kind of file, such as a folder, a
  // named pipe or a device that might never end.
  bool open(const std::string &path, std::string *problem);

  // Sets `line` to the next line without its line break; the view
  // lasts until the next call. Returns false at the end of the file and when
  // reading fails, with `problem` set in the second case only (a damaged or
  // cut-short compressed file, a read error, or "<path>:<line>: " and a line
  // that is too long or not UTF-8).
  bool nextLine(std::string_view *line, std::string *problem);

  // The number of the line nextLine last gave, from 1.
  uint64_t lineNumber() const { return lineNumber_; }

 private:
  // Reads more of the file behind the unread bytes, growing the buffer for a line
  // longer than it. Returns false with `problem` set when reading fails.
  bool fill(std::string *problem);
  std::string describeError(int zlibError) const;
  // Counts the line and sets `line` to it without a byte-order mark; false
  // with `problem` set when it is not UTF-8.
  bool take(std::string_view raw, std::string_view *line, std::string *problem);

  gzFile file_;
  size_t longestLine_;
  uint64_t lineNumber_;
  std::string path_;
  std::vector<char> buffer_;
  size_t start_;  // first unread byte
  size_t end_;    // end of the bytes read
  bool atEnd_;
};

#endif  // MOVIES_CASTDB_LINE_READER_H_
