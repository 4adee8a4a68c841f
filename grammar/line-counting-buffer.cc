#include "grammar/line-counting-buffer.h"

LineCountingBuffer::LineCountingBuffer(std::streambuf *source)
    : source(source), held('\0'), linesBeforeHeld(0) {}

int LineCountingBuffer::currentLine() const {
  bool heldNewlineConsumed = eback() != nullptr && gptr() == egptr() && held == '\n';
  return 1 + linesBeforeHeld + (heldNewlineConsumed ? 1 : 0);
}

LineCountingBuffer::int_type LineCountingBuffer::underflow() {
  int_type next = source->sbumpc();
  // At the end the last character stays in the get area, so it can still be put back.
  if (traits_type::eq_int_type(next, traits_type::eof())) return next;
  if (eback() != nullptr && held == '\n') linesBeforeHeld++;
  held = traits_type::to_char_type(next);
  setg(&held, &held, &held + 1);
  return next;
}

const LineCountingBuffer *lineCounterOf(const std::istream &in) {
  return dynamic_cast<const LineCountingBuffer *>(in.rdbuf());
}
