// A stream buffer that passes another one's characters through one at a time and
// counts the lines consumed, so that a reader can note where each word stood.
#ifndef GRAMMAR_LINE_COUNTING_BUFFER_H_
#define GRAMMAR_LINE_COUNTING_BUFFER_H_

#include <istream>
#include <streambuf>

class LineCountingBuffer : public std::streambuf {
 public:
  // Reads from `source`, which must outlive this buffer.
  explicit LineCountingBuffer(std::streambuf *source);

  // The line, counted from 1, of the next character to be read; a newline belongs
  // to the line it ends, and a character put back is on its line again.
  int currentLine() const;

 protected:
  int_type underflow() override;

 private:
  std::streambuf *source;
  char held;            // the one character of the get area, once there is one
  int linesBeforeHeld;  // newlines consumed before `held`
};

// The buffer that counts the lines of `in`, or null when `in` reads through any
// other kind of buffer.
const LineCountingBuffer *lineCounterOf(const std::istream &in);

#endif  // GRAMMAR_LINE_COUNTING_BUFFER_H_
