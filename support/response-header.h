// Reads the status line and the header lines of an HTTP/1.x answer, one byte at
// a time, by the rules of the protocol: the reason phrase may be missing, a line
// may be of any length up to a bound, continuation lines join the line before
// them, and a line that could only be read wrongly refuses the header rather
// than be cut. The reader never reads past the header: it says when the last
// byte of it has been taken.
#ifndef SUPPORT_RESPONSE_HEADER_H_
#define SUPPORT_RESPONSE_HEADER_H_

#include <stddef.h>

#include <string>

#include "support/body-decoder.h"

// The longest header line taken, its line end and continuation lines included.
inline constexpr size_t kMaxHeaderLineBytes = 64 << 10;

// What the header says, as far as it has been read.
struct ResponseHeader {
  int code = 0;        // the status code; 0 if none was read
  std::string reason;  // the reason phrase, control characters made blanks; may be empty
  bool hasContentType = false;
  std::string contentType;  // up to the first ';': parameters dropped
  bool hasCharset = false;
  std::string charset;  // the Content-Type's charset parameter, unquoted
  bool hasLocation = false;
  std::string location;  // whole, as sent
  BodyCoding coding = kIdentityBody;
  long long contentLength = -1;  // a valid Content-Length, or -1
};

class ResponseHeaderReader {
 public:
  // Takes the next byte of the answer. True while more of the header is
  // wanted; false once byte was its last (the line that ends it) or the header
  // has been refused.
  bool take(char byte);

  // The answer ended before the header did: the line begun counts as read.
  void finish();

  // Why the header was refused ("header line longer than 65536 bytes", say);
  // empty while it is sound.
  const std::string &refusal() const { return refusal_; }

  const ResponseHeader &header() const { return header_; }

 private:
  // Where in the header the next byte falls, and so what it may be.
  enum State {
    kBeforeStatusLine,  // blank lines and blanks a server may send first
    kInVersion,         // the protocol word, "HTTP/1.1"
    kBeforeCode,        // blanks between the word and the code
    kInCode,            // the code's sign and digits
    kBeforeReason,      // blanks between the code and the phrase
    kInReason,          // the phrase, up to the line's end
    kRestOfStatusLine,  // a status line that went wrong: skipped to its end
    kAtLineStart,       // a header line, or the empty line that ends them
    kInLine,            // a header line, up to its LF
    kInFinalLine,       // the line began with CR: the header ends at its LF
    kComplete,          // the header has been read
    kRefused,           // the header cannot be read by the rules
  };

  void refuse(const std::string &why);
  void addCodeDigit(char digit);
  void addReasonByte(char byte);
  void startHeaderLines();
  void endLine();
  void complete();
  void interpret(const std::string &line);
  void keepContentLength(const char *value);

  State state_ = kBeforeStatusLine;
  ResponseHeader header_;
  std::string refusal_;
  std::string line_;      // the line being read
  std::string pending_;   // the last whole line, waiting for its continuation lines
  size_t lineBytes_ = 0;  // of the line being read, whatever its state
  bool codeNegative_ = false;
  int codeDigits_ = 0;
  bool contentLengthConflict_ = false;
};

#endif  // SUPPORT_RESPONSE_HEADER_H_
