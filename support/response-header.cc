#include "support/response-header.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "support/urlconnection.h"

namespace {

// Header lines the reader acts on, matched in any letter case. Content-Type and
// Location keep the blank after the colon as part of their name
// (kContentTypeValue, kForwardLocationValue), so that a line without it is not
// theirs and a second blank belongs to the value; for the others, blanks after
// the colon are skipped.
constexpr char kTransferEncodingName[] = "Transfer-Encoding:";
constexpr char kContentEncodingName[] = "Content-Encoding:";
constexpr char kContentLengthName[] = "Content-Length:";
// More digits than any body the client takes; a longer length is not trusted.
constexpr size_t kMaxContentLengthDigits = 15;

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

bool IsWhite(char byte) {
  return IsBlank(byte) || byte == '\r' || byte == '\n' || byte == '\v' || byte == '\f';
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool IsControl(char byte) {
  unsigned char code = static_cast<unsigned char>(byte);
  return code < 0x20 || code == 0x7f;
}

// True when line is the header line name; *value is then what follows it.
bool IsHeaderLine(const std::string &line, const char *name, const char **value) {
  size_t length = strlen(name);
  if (line.size() < length || strncasecmp(line.c_str(), name, length) != 0) return false;
  *value = line.c_str() + length;
  return true;
}

// The charset parameter of a Content-Type value ("text/xml; charset=\"KOI8-R\""
// gives "KOI8-R"); false when it has none.
bool CharsetParameter(const char *value, std::string *charset) {
  for (const char *p = strchr(value, ';'); p != NULL; p = strchr(p + 1, ';')) {
    const char *name = p + 1;
    while (IsBlank(*name)) name++;
    if (strncasecmp(name, "charset=", 8) != 0) continue;
    const char *start = name + 8;
    if (*start == '"') start++;
    size_t length = strcspn(start, "\"; \t\r\n");
    if (length == 0) return false;
    charset->assign(start, length);
    return true;
  }
  return false;
}

}  // namespace

bool ResponseHeaderReader::take(char byte) {
  if (state_ == kComplete || state_ == kRefused) return false;
  if (++lineBytes_ > kMaxHeaderLineBytes) {
    refuse("header line longer than " + std::to_string(kMaxHeaderLineBytes) + " bytes");
    return false;
  }
  switch (state_) {
    case kBeforeStatusLine:
      if (byte == '\n') lineBytes_ = 0;
      if (!IsWhite(byte)) state_ = kInVersion;
      break;
    case kInVersion:
      if (byte == '\n') {
        startHeaderLines();
      } else if (byte == '\r') {
        state_ = kRestOfStatusLine;
      } else if (IsBlank(byte)) {
        state_ = kBeforeCode;
      }
      break;
    case kBeforeCode:
      if (byte == '\n') {
        startHeaderLines();
      } else if (byte == '+' || byte == '-' || IsDigit(byte)) {
        codeNegative_ = byte == '-';
        if (IsDigit(byte)) addCodeDigit(byte);
        state_ = kInCode;
      } else if (!IsBlank(byte)) {
        state_ = kRestOfStatusLine;
      }
      break;
    case kInCode:
      if (byte == '\n') {
        startHeaderLines();
      } else if (byte == '\r') {
        state_ = kRestOfStatusLine;
      } else if (IsDigit(byte)) {
        addCodeDigit(byte);
      } else if (IsBlank(byte)) {
        state_ = kBeforeReason;
      } else {
        // As in "200OK": the phrase starts right after the digits.
        state_ = kInReason;
        addReasonByte(byte);
      }
      break;
    case kBeforeReason:
    case kInReason:
      if (byte == '\n') {
        startHeaderLines();
      } else if (byte == '\r') {
        state_ = kRestOfStatusLine;
      } else if (state_ == kInReason || !IsBlank(byte)) {
        state_ = kInReason;
        addReasonByte(byte);
      }
      break;
    case kRestOfStatusLine:
      if (byte == '\n') startHeaderLines();
      break;
    case kAtLineStart:
      if (byte == '\r') {
        state_ = kInFinalLine;
      } else if (byte == '\n') {
        // A bare LF is no end of the header: an empty line, passed over.
        line_.clear();
        endLine();
      } else {
        line_.assign(1, byte);
        state_ = kInLine;
      }
      break;
    case kInLine:
      if (byte == '\n') {
        endLine();
      } else {
        line_ += byte;
      }
      break;
    case kInFinalLine:
      if (byte == '\n') complete();
      break;
    case kComplete:
    case kRefused:
      break;
  }
  return state_ != kComplete && state_ != kRefused;
}

void ResponseHeaderReader::finish() {
  if (state_ == kComplete || state_ == kRefused) return;
  if (state_ == kInLine) endLine();
  if (state_ != kRefused) complete();
}

void ResponseHeaderReader::refuse(const std::string &why) {
  refusal_ = why;
  state_ = kRefused;
}

void ResponseHeaderReader::addCodeDigit(char digit) {
  // A code of more digits than any status has is not read further.
  if (++codeDigits_ > 9) return;
  int value = (codeNegative_ ? -header_.code : header_.code) * 10 + (digit - '0');
  header_.code = codeNegative_ ? -value : value;
}

void ResponseHeaderReader::addReasonByte(char byte) {
  header_.reason += IsControl(byte) ? ' ' : byte;
}

void ResponseHeaderReader::startHeaderLines() {
  state_ = kAtLineStart;
  lineBytes_ = 0;
}

// A line that starts with a blank continues the one before it (RFC 9112's
// obsolete line folding), as one blank; any other sends that one to be read.
void ResponseHeaderReader::endLine() {
  startHeaderLines();
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  if (!line_.empty() && IsBlank(line_[0])) {
    if (pending_.empty()) return;
    size_t start = line_.find_first_not_of(" \t");
    pending_ += ' ';
    if (start != std::string::npos) pending_.append(line_, start, std::string::npos);
    if (pending_.size() > kMaxHeaderLineBytes) {
      refuse("header line longer than " + std::to_string(kMaxHeaderLineBytes) + " bytes");
    }
    return;
  }
  interpret(pending_);
  pending_.swap(line_);
  line_.clear();
}

void ResponseHeaderReader::complete() {
  interpret(pending_);
  pending_.clear();
  if (state_ == kRefused) return;
  // A chunked body ends where its coding says, whatever length is named.
  if (header_.coding.chunked || contentLengthConflict_) header_.contentLength = -1;
  state_ = kComplete;
}

void ResponseHeaderReader::interpret(const std::string &line) {
  const char *value;
  if (IsHeaderLine(line, kTransferEncodingName, &value)) {
    header_.coding.chunked = IsChunkedTransfer(value);
  } else if (IsHeaderLine(line, kContentEncodingName, &value)) {
    header_.coding.content = ContentCodingNamed(value);
  } else if (IsHeaderLine(line, kContentLengthName, &value)) {
    keepContentLength(value);
  } else if (IsHeaderLine(line, kContentTypeValue, &value)) {
    header_.hasContentType = true;
    header_.contentType.assign(value, strcspn(value, "\r\n;"));
    header_.hasCharset = CharsetParameter(value, &header_.charset);
  } else if (IsHeaderLine(line, kForwardLocationValue, &value)) {
    size_t start = value - line.c_str();
    for (size_t i = start; i < line.size(); i++) {
      // A target that could end the request line, or write to a terminal, is
      // never followed, nor cut to what comes before the character.
      if (IsControl(line[i])) {
        refuse("Location holds a control character");
        return;
      }
    }
    header_.hasLocation = true;
    header_.location.assign(line, start, std::string::npos);
  }
}

// RFC 9112, section 6.3: a length that is not a number, or two that differ,
// cannot be trusted, and the body then runs to the end of the answer.
void ResponseHeaderReader::keepContentLength(const char *value) {
  while (IsBlank(*value)) value++;
  size_t digits = strspn(value, "0123456789");
  const char *rest = value + digits;
  while (IsBlank(*rest)) rest++;
  if (digits == 0 || digits > kMaxContentLengthDigits || *rest != '\0') {
    contentLengthConflict_ = true;
    return;
  }
  long long length = strtoll(value, NULL, 10);
  if (header_.contentLength >= 0 && header_.contentLength != length) contentLengthConflict_ = true;
  header_.contentLength = length;
}
