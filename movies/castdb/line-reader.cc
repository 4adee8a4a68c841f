/*
 * Reads lines through zlib's gz functions, which also pass through a file that is not
 * gzip-compressed, into a buffer whose unread bytes lie between start_ and end_. nextLine looks
 * for a line break among them. fill moves the unread bytes to the front, doubles the buffer when
 * they fill it, and reads more. take counts the line, drops a byte-order mark from the first one
 * and checks UTF-8. open must succeed before nextLine gives any line.
 */
#include "movies/castdb/line-reader.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "support/regular-file.h"

static const size_t kBufferSize = 1 << 20;
static const std::string_view kByteOrderMark = "\xef\xbb\xbf";

// The length of the longest start of `text` that is well-formed UTF-8: no
// stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
static size_t validUtf8Length(std::string_view text) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = bytes[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    // The length of the sequence, and the range of its second byte.
    size_t length = 0;
    // Narrowing the second byte's range refuses overlong forms after E0 and F0, surrogates after
    // ED and code points past U+10FFFF after F4. Lead bytes C0, C1 and F5 to FF keep length 0 and
    // end the valid part. Example: "a\xe0\x80\xaf" stops at i = 1 because 80 is below A0, and the
    // reader reports byte 2.
    unsigned char low = 0x80, high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      if (c == 0xe0) low = 0xa0;
      if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      if (c == 0xf0) low = 0x90;
      if (c == 0xf4) high = 0x8f;
    }
    // The n - i < length test catches a sequence cut off by the end of the line before any byte
    // past that end is read.
    if (length == 0 || n - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return i;
    for (size_t k = 2; k < length; k++) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf) return i;
    }
    i += length;
  }
  return n;
}

// Whether `status` is that of what the program reads as its standard input,
// which the user gave it on purpose, whatever it is.
static bool isOwnInput(const struct stat &status) {
  struct stat input;
  // The same device and inode means the path leads to the file already open as standard input.
  return fstat(STDIN_FILENO, &input) == 0 && input.st_dev == status.st_dev &&
         input.st_ino == status.st_ino;
}

LineReader::LineReader(size_t longestLine)
    : file_(nullptr),
      longestLine_(longestLine),
      lineNumber_(0),
      start_(0),
      end_(0),
      atEnd_(false) {}

LineReader::~LineReader() {
  if (file_ != nullptr) gzclose(file_);
}

bool LineReader::open(const std::string &path, std::string *problem) {
  int fd;
  std::string reason;
  if (!openRegularFile(path, &fd, &reason, FileKinds::kRegularOrStream)) {
    *problem = path + ": cannot be read: " + reason;
    return false;
  }
  // Of the devices only the null device is sure to end: /dev/zero would be
  // read for ever.
  struct stat status, null;
  // A character device is refused unless it is standard input or has the null device's device
  // number; when /dev/null cannot be examined, every other character device is refused.
  if (fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && !isOwnInput(status) &&
      (stat("/dev/null", &null) != 0 || null.st_rdev != status.st_rdev)) {
    close(fd);
    *problem = path + ": cannot be read: a device, not a regular file or a pipe";
    return false;
  }
  file_ = gzdopen(fd, "rb");
  if (file_ == nullptr) {
    // gzdopen did not take the descriptor, so it is closed here.
    close(fd);
    *problem = path + ": cannot be read: out of memory";
    return false;
  }
  // zlib accepts a buffer size only before the first read, so this call follows gzdopen at once.
  gzbuffer(file_, kBufferSize);
  path_ = path;
  buffer_.resize(kBufferSize);
  return true;
}

std::string LineReader::describeError(int zlibError) const {
  if (zlibError == Z_ERRNO) return path_ + ": cannot be read: " + strerror(errno);
  // zlib's gzread reports Z_BUF_ERROR when the input ends inside a compressed stream.
  if (zlibError == Z_BUF_ERROR) return path_ + ": the compressed file is cut short";
  int ignored;
  return path_ + ": the compressed file is damaged (" + gzerror(file_, &ignored) + ")";
}

bool LineReader::fill(std::string *problem) {
  memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  // The buffer grows only when the unread bytes fill all of it, that is, when a line with no break
  // yet is as long as the buffer; doubling leaves room to read more.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  // gzread takes and returns an int count, hence the cap.
  size_t room = std::min<size_t>(buffer_.size() - end_, INT_MAX);
  int n = gzread(file_, buffer_.data() + end_, static_cast<unsigned>(room));
  int zlibError = Z_OK;
  gzerror(file_, &zlibError);
  if (n < 0 || (n == 0 && zlibError != Z_OK)) {
    *problem = describeError(zlibError);
    return false;
  }
  // A read of zero bytes with no error means the end of the file.
  if (n == 0) atEnd_ = true;
  end_ += n;
  return true;
}

bool LineReader::nextLine(std::string_view *line, std::string *problem) {
  problem->clear();
  if (file_ == nullptr) return false;
  for (;;) {
    const char *begin = buffer_.data() + start_;
    const void *newline = memchr(begin, '\n', end_ - start_);
    size_t length = newline != nullptr ? static_cast<const char *>(newline) - begin : end_ - start_;
    // The limit is also checked while the line is still incomplete, so bytes with no break stop
    // the reading once they pass it instead of growing the buffer further; the line is not counted
    // yet, hence lineNumber_ + 1.
    if (length > longestLine_) {
      *problem = path_ + ":" + std::to_string(lineNumber_ + 1) + ": the line is longer than " +
                 std::to_string(longestLine_) + " bytes";
      return false;
    }
    if (newline != nullptr) {
      // The view stays valid after start_ moves past the break, because bytes move only in the
      // next fill.
      start_ += length + 1;
      return take(std::string_view(begin, length), line, problem);
    }
    if (atEnd_) {
      // With no bytes left, the end returns false with problem empty; otherwise the last line,
      // which has no break, is given.
      if (start_ == end_) return false;
      start_ = end_;
      return take(std::string_view(begin, length), line, problem);
    }
    if (!fill(problem)) return false;
  }
}

bool LineReader::take(std::string_view raw, std::string_view *line, std::string *problem) {
  lineNumber_++;
  // Some editors open a UTF-8 file with this mark; it is no part of the text.
  if (lineNumber_ == 1 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    raw.remove_prefix(kByteOrderMark.size());
  }
  size_t valid = validUtf8Length(raw);
  if (valid < raw.size()) {
    *problem = path_ + ":" + std::to_string(lineNumber_) + ": the line is not UTF-8 from byte " +
               std::to_string(valid + 1) +
               " on (convert a file in another encoding first, as iconv -t UTF-8 does)";
    return false;
  }
  *line = raw;
  return true;
}
