#include "news/feed-decoder.h"

#include <string.h>
#include <strings.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>

namespace {

// Moves the unread bytes to the front and reads as many more as fit.
void Refill(feedDecoder *decoder) {
  if (decoder->rawAtEnd) return;
  size_t unread = decoder->rawEnd - decoder->rawStart;
  memmove(decoder->raw, decoder->raw + decoder->rawStart, unread);
  decoder->rawStart = 0;
  decoder->rawEnd = unread;
  size_t room = kFeedRawBufferLength - unread;
  size_t read = fread(decoder->raw + unread, 1, room, decoder->body);
  decoder->rawEnd += read;
  if (read < room) decoder->rawAtEnd = true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Unread(const feedDecoder *decoder, size_t position, const char *bytes, size_t length) {
  return decoder->rawEnd - position >= length &&
         memcmp(decoder->raw + position, bytes, length) == 0;
}

// The encoding a byte-order mark names, with the mark's length; or NULL. Without
// a mark, a declaration's first characters in UTF-16 tell it too.
const char *EncodingByMark(const feedDecoder *decoder, size_t *markLength) {
  struct Mark {
    const char *bytes;
    size_t length;
    const char *encoding;
    bool skipped;
  };
  // UTF-32 first: its little-endian mark begins as UTF-16's does.
  static const Mark kMarks[] = {
      {"\xEF\xBB\xBF", 3, "UTF-8", true},    {"\xFF\xFE\0\0", 4, "UTF-32LE", true},
      {"\0\0\xFE\xFF", 4, "UTF-32BE", true}, {"\xFF\xFE", 2, "UTF-16LE", true},
      {"\xFE\xFF", 2, "UTF-16BE", true},     {"<\0?\0", 4, "UTF-16LE", false},
      {"\0<\0?", 4, "UTF-16BE", false},
  };
  for (const Mark &mark : kMarks) {
    if (Unread(decoder, decoder->rawStart, mark.bytes, mark.length)) {
      *markLength = mark.skipped ? mark.length : 0;
      return mark.encoding;
    }
  }
  return NULL;
}

// Drops blanks and line breaks before the document, in an encoding that spells
// them in ASCII, reading on as long as there are only those.
void SkipLeadingBlanks(feedDecoder *decoder) {
  for (;;) {
    while (decoder->rawStart < decoder->rawEnd && IsBlank(decoder->raw[decoder->rawStart])) {
      if (decoder->raw[decoder->rawStart] == '\n') decoder->skippedLines++;
      decoder->rawStart++;
    }
    if (decoder->rawStart < decoder->rawEnd || decoder->rawAtEnd) break;
    Refill(decoder);
  }
  Refill(decoder);  // the whole declaration within reach
}

// Copies into name (of `size` bytes) the encoding named by an XML declaration
// at the start of the unread bytes; false when there is none.
bool DeclaredEncoding(const feedDecoder *decoder, char *name, size_t size) {
  const char *start = decoder->raw + decoder->rawStart;
  const char *end = decoder->raw + decoder->rawEnd;
  if (!Unread(decoder, decoder->rawStart, "<?xml", 5) || end - start < 6 || !IsBlank(start[5])) {
    return false;
  }
  const char *close = start;
  while (close + 1 < end && !(close[0] == '?' && close[1] == '>')) close++;
  if (close + 1 >= end) return false;
  const char *key = NULL;
  for (const char *p = start + 5; p + 8 <= close; p++) {
    if (IsBlank(p[-1]) && memcmp(p, "encoding", 8) == 0) {
      key = p + 8;
      break;
    }
  }
  if (key == NULL) return false;
  while (key < close && IsBlank(*key)) key++;
  if (key == close || *key != '=') return false;
  key++;
  while (key < close && IsBlank(*key)) key++;
  if (key == close || (*key != '"' && *key != '\'')) return false;
  const char *value = key + 1;
  const char *valueEnd = static_cast<const char *>(memchr(value, *key, close - value));
  if (valueEnd == NULL || valueEnd == value || static_cast<size_t>(valueEnd - value) >= size) {
    return false;
  }
  memcpy(name, value, valueEnd - value);
  name[valueEnd - value] = '\0';
  return true;
}

// Every byte sequence the encoding has no character for becomes U+FFFD, since
// ICU would put the control character SUB, which XML forbids, for some.
void ReplaceByReplacementCharacter(const void *, UConverterToUnicodeArgs *args, const char *,
                                   int32_t, UConverterCallbackReason reason, UErrorCode *err) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// Opens the converters for the encoding `name`; false when none knows it.
bool OpenConverter(feedDecoder *decoder, const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  decoder->converter = ucnv_open(name, &status);
  if (U_FAILURE(status)) {
    decoder->converter = NULL;
    return false;
  }
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(decoder->converter, ReplaceByReplacementCharacter, NULL, NULL, NULL, &status);
  return true;
}

// Chooses how to read the body by the encoding `name`, which a converter knows.
void UseEncoding(feedDecoder *decoder, const char *name) {
  snprintf(decoder->encoding, sizeof decoder->encoding, "%s", name);
  if (ucnv_getType(decoder->converter) == UCNV_UTF8) {
    ucnv_close(decoder->converter);
    decoder->converter = NULL;
    decoder->mode = feedDecoder::kPassThrough;
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  decoder->utf8 = ucnv_open("UTF-8", &status);
  decoder->mode = feedDecoder::kConverting;
}

// The encoding a declaration or a charset parameter names, if a converter knows
// it; a failure otherwise.
bool UseNamedEncoding(feedDecoder *decoder, const char *name) {
  if (OpenConverter(decoder, name)) {
    UseEncoding(decoder, name);
    return true;
  }
  snprintf(decoder->failure, sizeof decoder->failure, "unknown encoding \"%.100s\"", name);
  return false;
}

// In a feed that names no encoding, the first bytes beyond ASCII decide: UTF-8
// if they are, windows-1252 otherwise. False when they are not all in yet.
bool SettleSniffing(feedDecoder *decoder, size_t position) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(decoder->raw);
  int32_t available = static_cast<int32_t>(decoder->rawEnd - position);
  int32_t needed = U8_COUNT_TRAIL_BYTES(bytes[position]) + 1;
  if (available < needed && !decoder->rawAtEnd) return false;
  int32_t offset = 0;
  UChar32 character;
  U8_NEXT(bytes + position, offset, available, character);
  if (character >= 0) {
    decoder->mode = feedDecoder::kPassThrough;
  } else {
    OpenConverter(decoder, "windows-1252");
    UseEncoding(decoder, "windows-1252");
  }
  return true;
}

// Decodes what is at hand into buffer; returns the bytes stored.
size_t DecodeSome(feedDecoder *decoder, char *buffer, size_t size) {
  if (decoder->mode == feedDecoder::kSniffing) {
    size_t stored = 0;
    while (stored < size && decoder->rawStart < decoder->rawEnd) {
      unsigned char byte = static_cast<unsigned char>(decoder->raw[decoder->rawStart]);
      if (byte >= 0x80) {
        if (stored > 0) return stored;
        if (!SettleSniffing(decoder, decoder->rawStart)) return 0;
        return DecodeSome(decoder, buffer, size);
      }
      buffer[stored++] = static_cast<char>(byte);
      decoder->rawStart++;
    }
    return stored;
  }
  if (decoder->mode == feedDecoder::kPassThrough) {
    size_t count = decoder->rawEnd - decoder->rawStart;
    if (count > size) count = size;
    memcpy(buffer, decoder->raw + decoder->rawStart, count);
    decoder->rawStart += count;
    return count;
  }
  char *target = buffer;
  const char *source = decoder->raw + decoder->rawStart;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_convertEx(decoder->utf8, decoder->converter, &target, buffer + size, &source,
                 decoder->raw + decoder->rawEnd, decoder->pivot, &decoder->pivotSource,
                 &decoder->pivotTarget, decoder->pivot + kFeedPivotLength, false, decoder->rawAtEnd,
                 &status);
  decoder->rawStart = source - decoder->raw;
  return target - buffer;
}

}  // namespace

bool FeedDecoderNew(feedDecoder *decoder, FILE *body, const char *charset) {
  memset(decoder, 0, sizeof *decoder);
  decoder->body = body;
  decoder->leading = true;
  decoder->pivotSource = decoder->pivotTarget = decoder->pivot;
  decoder->mode = feedDecoder::kSniffing;
  Refill(decoder);

  size_t markLength = 0;
  const char *marked = EncodingByMark(decoder, &markLength);
  decoder->rawStart += markLength;
  if (marked != NULL && strcmp(marked, "UTF-8") != 0) {
    OpenConverter(decoder, marked);
    UseEncoding(decoder, marked);
    return true;
  }
  SkipLeadingBlanks(decoder);
  if (marked != NULL) {
    decoder->mode = feedDecoder::kPassThrough;
    snprintf(decoder->encoding, sizeof decoder->encoding, "%s", marked);
    return true;
  }
  // A declaration read in ASCII cannot be right in naming UTF-16 or UTF-32;
  // it is passed over, as browsers do.
  char declared[sizeof decoder->encoding];
  if (DeclaredEncoding(decoder, declared, sizeof declared)) {
    if (!OpenConverter(decoder, declared)) return UseNamedEncoding(decoder, declared);
    if (ucnv_getMinCharSize(decoder->converter) == 1) {
      UseEncoding(decoder, declared);
      return true;
    }
    ucnv_close(decoder->converter);
    decoder->converter = NULL;
  }
  if (charset != NULL && charset[0] != '\0') return UseNamedEncoding(decoder, charset);
  return true;
}

size_t FeedDecoderRead(feedDecoder *decoder, char *buffer, size_t size) {
  for (;;) {
    if (decoder->rawEnd - decoder->rawStart < 4) Refill(decoder);
    bool nothingLeft =
        decoder->rawStart == decoder->rawEnd && decoder->rawAtEnd &&
        (decoder->mode != feedDecoder::kConverting || decoder->pivotSource == decoder->pivotTarget);
    size_t stored = DecodeSome(decoder, buffer, size);
    if (decoder->leading) {
      size_t blanks = 0;
      while (blanks < stored && IsBlank(buffer[blanks])) {
        if (buffer[blanks] == '\n') decoder->skippedLines++;
        blanks++;
      }
      if (blanks < stored) decoder->leading = false;
      memmove(buffer, buffer + blanks, stored - blanks);
      stored -= blanks;
    }
    if (stored > 0 || nothingLeft) return stored;
  }
}

void FeedDecoderDispose(feedDecoder *decoder) {
  if (decoder->converter != NULL) ucnv_close(decoder->converter);
  if (decoder->utf8 != NULL) ucnv_close(decoder->utf8);
}
