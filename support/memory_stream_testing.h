// For tests of the stream readers: an input stream over an in-memory text.
#ifndef SUPPORT_MEMORY_STREAM_TESTING_H_
#define SUPPORT_MEMORY_STREAM_TESTING_H_

#include <stdio.h>

#include <string>

// Reads a copy of text, zero bytes included, through a FILE *.
class MemoryStream {
 public:
  explicit MemoryStream(const std::string &text)
      : text_(text), file_(fmemopen(&text_[0], text_.size(), "r")) {}
  ~MemoryStream() { fclose(file_); }
  MemoryStream(const MemoryStream &) = delete;
  MemoryStream &operator=(const MemoryStream &) = delete;

  FILE *file() const { return file_; }

  // Consumes and returns everything not yet read.
  std::string Rest() {
    std::string rest;
    for (int ch; (ch = getc(file_)) != EOF;) rest += static_cast<char>(ch);
    return rest;
  }

 private:
  std::string text_;
  FILE *file_;
};

#endif  // SUPPORT_MEMORY_STREAM_TESTING_H_
