#include "movies/castdb/line-reader.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "support/regular-file.h"

static const size_t kBufferSize = 1 << 20;

LineReader::LineReader(size_t longestLine)
    : file_(nullptr), longestLine_(longestLine), start_(0), end_(0), atEnd_(false) {}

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
  file_ = gzdopen(fd, "rb");
  if (file_ == nullptr) {
    close(fd);
    *problem = path + ": cannot be read: out of memory";
    return false;
  }
  gzbuffer(file_, kBufferSize);
  path_ = path;
  buffer_.resize(kBufferSize);
  return true;
}

std::string LineReader::describeError(int zlibError) const {
  if (zlibError == Z_ERRNO) return path_ + ": cannot be read: " + strerror(errno);
  if (zlibError == Z_BUF_ERROR) return path_ + ": the compressed file is cut short";
  int ignored;
  return path_ + ": the compressed file is damaged (" + gzerror(file_, &ignored) + ")";
}

bool LineReader::fill(std::string *problem) {
  memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  size_t room = std::min<size_t>(buffer_.size() - end_, INT_MAX);
  int n = gzread(file_, buffer_.data() + end_, static_cast<unsigned>(room));
  int zlibError = Z_OK;
  gzerror(file_, &zlibError);
  if (n < 0 || (n == 0 && zlibError != Z_OK)) {
    *problem = describeError(zlibError);
    return false;
  }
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
    if (length > longestLine_) {
      *problem = path_ + ": a line is longer than " + std::to_string(longestLine_) + " bytes";
      return false;
    }
    if (newline != nullptr) {
      *line = std::string_view(begin, length);
      start_ += length + 1;
      return true;
    }
    if (atEnd_) {
      if (start_ == end_) return false;
      *line = std::string_view(begin, length);
      start_ = end_;
      return true;
    }
    if (!fill(problem)) return false;
  }
}
