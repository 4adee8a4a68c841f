#include "support/body-decoder.h"

#include <stdint.h>
#include <string.h>
#include <strings.h>
#include <zlib.h>

#include <string>

namespace {

// Larger chunk sizes are taken for a fault rather than counted: no answer the
// bounds let through comes near.
constexpr uint64_t kLargestChunk = uint64_t{1} << 48;

enum ChunkState {
  kChunkSize,       // reading the hexadecimal size
  kChunkExtension,  // skipping the rest of the size line
  kChunkData,
  kChunkDataCR,  // the line end after a chunk's data
  kChunkDataLF,
  kTrailerLineStart,  // after the last chunk: trailer lines, then an empty line
  kTrailerLine,
  kTrailerBlankLF,
  kChunksDone,
};

const char *CodingName(ContentCoding content) {
  return content == kContentGzip ? "gzip" : content == kContentDeflate ? "deflate" : "identity";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first two bytes of a zlib stream: deflate with a window of at most 32K,
// and a check that makes them a multiple of 31.
bool IsZlibHeader(unsigned char first, unsigned char second) {
  return (first & 0x0f) == Z_DEFLATED && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

// A value with the blanks around it trimmed.
std::string Trimmed(const char *value) {
  std::string text(value);
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

}  // namespace

struct BodyDecoder {
  BodyCoding coding;
  bool sawInput;
  std::string fault;

  ChunkState chunkState;
  uint64_t chunkLeft;  // in the size being read, or of the chunk's data
  bool sawDigit;

  z_stream stream;
  bool streamStarted;
  bool contentDone;
  // A deflate body is zlib-wrapped or raw: its first two bytes decide.
  unsigned char head[2];
  size_t headLength;
  size_t headFed;
};

ContentCoding ContentCodingNamed(const char *value) {
  std::string name = Trimmed(value);
  if (strcasecmp(name.c_str(), "gzip") == 0 || strcasecmp(name.c_str(), "x-gzip") == 0) {
    return kContentGzip;
  }
  if (strcasecmp(name.c_str(), "deflate") == 0) return kContentDeflate;
  return kContentIdentity;
}

bool IsChunkedTransfer(const char *value) {
  std::string codings = Trimmed(value);
  size_t comma = codings.rfind(',');
  std::string last = Trimmed(comma == std::string::npos ? codings.c_str() : &codings[comma + 1]);
  return strcasecmp(last.c_str(), "chunked") == 0;
}

namespace {

void Fail(BodyDecoder *decoder, const std::string &why) {
  if (decoder->fault.empty()) decoder->fault = why;
}

void FailContent(BodyDecoder *decoder, const char *why) {
  Fail(decoder,
       std::string(CodingName(decoder->coding.content)) + " body cannot be decoded (" + why + ")");
}

// Starts inflating once the head decides the wrapping; false after a fault.
bool StartStream(BodyDecoder *decoder) {
  int windowBits = 15 + 32;  // gzip, or zlib from a server that mislabels it
  if (decoder->coding.content == kContentDeflate) {
    bool wrapped = decoder->headLength == 2 && IsZlibHeader(decoder->head[0], decoder->head[1]);
    windowBits = wrapped ? 15 : -15;
  }
  memset(&decoder->stream, 0, sizeof decoder->stream);
  if (inflateInit2(&decoder->stream, windowBits) != Z_OK) {
    FailContent(decoder, "out of memory");
    return false;
  }
  decoder->streamStarted = true;
  return true;
}

// Inflates from *in into out; the count written.
size_t Inflate(BodyDecoder *decoder, const unsigned char **in, size_t *inLength, char *out,
               size_t outSize) {
  z_stream *stream = &decoder->stream;
  stream->next_in = const_cast<unsigned char *>(*in);
  stream->avail_in = static_cast<uInt>(*inLength);
  stream->next_out = reinterpret_cast<unsigned char *>(out);
  stream->avail_out = static_cast<uInt>(outSize);
  int result = inflate(stream, Z_NO_FLUSH);
  size_t used = *inLength - stream->avail_in;
  *in += used;
  *inLength -= used;
  if (result == Z_STREAM_END) {
    decoder->contentDone = true;
  } else if (result != Z_OK && result != Z_BUF_ERROR) {
    FailContent(decoder, stream->msg != NULL ? stream->msg : "corrupt data");
  }
  return outSize - stream->avail_out;
}

// Decodes content bytes into out; the count written. Content after its end is
// dropped.
size_t RunContent(BodyDecoder *decoder, const char **in, size_t *inLength, char *out,
                  size_t outSize) {
  if (decoder->contentDone) {
    *in += *inLength;
    *inLength = 0;
    return 0;
  }
  if (decoder->coding.content == kContentIdentity) {
    size_t count = *inLength < outSize ? *inLength : outSize;
    memcpy(out, *in, count);
    *in += count;
    *inLength -= count;
    return count;
  }
  if (!decoder->streamStarted) {
    while (decoder->headLength<sizeof decoder->head && * inLength> 0) {
      decoder->head[decoder->headLength++] = static_cast<unsigned char>(**in);
      (*in)++;
      (*inLength)--;
    }
    if (decoder->headLength < sizeof decoder->head || !StartStream(decoder)) return 0;
  }
  size_t written = 0;
  if (decoder->headFed < decoder->headLength) {
    const unsigned char *head = decoder->head + decoder->headFed;
    size_t headLeft = decoder->headLength - decoder->headFed;
    written = Inflate(decoder, &head, &headLeft, out, outSize);
    decoder->headFed = decoder->headLength - headLeft;
    if (headLeft > 0 || decoder->contentDone || !decoder->fault.empty()) return written;
  }
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(*in);
  written += Inflate(decoder, &bytes, inLength, out + written, outSize - written);
  *in = reinterpret_cast<const char *>(bytes);
  return written;
}

void FailChunk(BodyDecoder *decoder, const char *why) {
  Fail(decoder, std::string("chunked body cannot be decoded (") + why + ")");
}

// Takes one byte of the chunk framing.
void TakeFramingByte(BodyDecoder *decoder, char c) {
  switch (decoder->chunkState) {
    case kChunkSize: {
      int digit = HexValue(c);
      if (digit >= 0) {
        decoder->chunkLeft = decoder->chunkLeft * 16 + static_cast<uint64_t>(digit);
        decoder->sawDigit = true;
        if (decoder->chunkLeft > kLargestChunk) FailChunk(decoder, "bad chunk size");
        return;
      }
      if (!decoder->sawDigit || (c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
        FailChunk(decoder, "bad chunk size");
        return;
      }
      decoder->chunkState = kChunkExtension;
      if (c != '\n') return;
    }
      [[fallthrough]];
    case kChunkExtension:
      if (c != '\n') return;
      decoder->sawDigit = false;
      decoder->chunkState = decoder->chunkLeft == 0 ? kTrailerLineStart : kChunkData;
      return;
    case kChunkDataCR:
      if (c == '\r') {
        decoder->chunkState = kChunkDataLF;
        return;
      }
      [[fallthrough]];
    case kChunkDataLF:
      if (c != '\n') {
        FailChunk(decoder, "no line end after a chunk");
        return;
      }
      decoder->chunkState = kChunkSize;
      return;
    case kTrailerLineStart:
      if (c == '\n') {
        decoder->chunkState = kChunksDone;
      } else {
        decoder->chunkState = c == '\r' ? kTrailerBlankLF : kTrailerLine;
      }
      return;
    case kTrailerBlankLF:
      decoder->chunkState = c == '\n' ? kChunksDone : kTrailerLine;
      return;
    case kTrailerLine:
      if (c == '\n') decoder->chunkState = kTrailerLineStart;
      return;
    case kChunkData:
    case kChunksDone:
      return;
  }
}

bool ChunksDone(const BodyDecoder *decoder) {
  return decoder->coding.chunked && decoder->chunkState == kChunksDone;
}

}  // namespace

BodyDecoder *BodyDecoderNew(BodyCoding coding) {
  BodyDecoder *decoder = new BodyDecoder();
  decoder->coding = coding;
  decoder->chunkState = kChunkSize;
  return decoder;
}

void BodyDecoderFree(BodyDecoder *decoder) {
  if (decoder->streamStarted) inflateEnd(&decoder->stream);
  delete decoder;
}

size_t BodyDecoderRun(BodyDecoder *decoder, const char **in, size_t *inLength, char *out,
                      size_t outSize) {
  if (*inLength > 0) decoder->sawInput = true;
  size_t written = 0;
  while (written < outSize && decoder->fault.empty() && !BodyDecoderDone(decoder)) {
    if (!decoder->coding.chunked) {
      size_t made = RunContent(decoder, in, inLength, out + written, outSize - written);
      written += made;
      if (made == 0) break;
      continue;
    }
    if (decoder->chunkState != kChunkData) {
      // Compressed data may still hold output that an earlier, full out left.
      const char *none = *in;
      size_t noneLength = 0;
      size_t drained = RunContent(decoder, &none, &noneLength, out + written, outSize - written);
      written += drained;
      if (drained > 0) continue;
      if (*inLength == 0) break;
      TakeFramingByte(decoder, **in);
      (*in)++;
      (*inLength)--;
      continue;
    }
    // The chunk's data; compressed data may still give output when none is left.
    size_t available = *inLength < decoder->chunkLeft ? *inLength : decoder->chunkLeft;
    size_t before = available;
    const char *data = *in;
    size_t made = RunContent(decoder, &data, &available, out + written, outSize - written);
    size_t used = before - available;
    *in += used;
    *inLength -= used;
    decoder->chunkLeft -= used;
    written += made;
    if (decoder->chunkLeft == 0) {
      decoder->chunkState = kChunkDataCR;
    } else if (made == 0 && used == 0) {
      break;
    }
  }
  // Chunks that end before the compressed data does have lost its end.
  if (ChunksDone(decoder) && decoder->coding.content != kContentIdentity && !decoder->contentDone) {
    FailContent(decoder, "the body ends before the compressed data");
  }
  return written;
}

bool BodyDecoderDone(const BodyDecoder *decoder) {
  if (decoder->coding.chunked) return decoder->chunkState == kChunksDone;
  return decoder->contentDone;
}

void BodyDecoderEndInput(BodyDecoder *decoder) {
  if (BodyDecoderDone(decoder) || !decoder->sawInput) return;
  if (decoder->coding.chunked) {
    FailChunk(decoder, "the body ends before its last chunk");
  } else if (decoder->coding.content != kContentIdentity) {
    FailContent(decoder, "the body ends before the compressed data");
  }
}

const char *BodyDecoderFault(const BodyDecoder *decoder) {
  return decoder->fault.empty() ? NULL : decoder->fault.c_str();
}
