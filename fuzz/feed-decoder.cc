// The news tool's feed decoder: the first byte picks the answer's charset
// parameter, the rest is the body. The text handed on is the same whatever
// piece sizes it is read in; a body that is converted comes out as UTF-8; and a
// body declared UTF-8 passes through unchanged.
#include "news/feed-decoder.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "fuzz/fuzz-support.h"

namespace {

const char *const kCharsets[] = {NULL, "UTF-8", "windows-1251", "Shift_JIS", "UTF-16", "x-none"};

// The whole text decoded from body, read in pieces of `piece` bytes, or of 4 to
// 19 bytes in turn when piece is 0; *mode is the decoder's mode at the end.
std::string decode(std::string body, const char *charset, size_t piece, int *mode) {
  FILE *in = fmemopen(&body[0], body.size(), "r");
  if (in == nullptr) fuzzFault("fmemopen failed");
  feedDecoder decoder;
  std::string text;
  if (FeedDecoderNew(&decoder, in, charset)) {
    char buffer[4096];
    size_t size = piece == 0 ? 4 : piece;
    for (size_t read; (read = FeedDecoderRead(&decoder, buffer, size)) > 0;) {
      if (read > size) fuzzFault("more bytes than asked for");
      text.append(buffer, read);
      if (piece == 0) size = 4 + (size + 7) % 16;
    }
  }
  *mode = decoder.mode;
  FeedDecoderDispose(&decoder);
  fclose(in);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const char *charset = kCharsets[data[0] % (sizeof kCharsets / sizeof kCharsets[0])];
  const std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
  int mode, pieceMode;
  std::string whole = decode(body, charset, 4096, &mode);
  if (decode(body, charset, 0, &pieceMode) != whole) fuzzFault("pieces change the text");
  if (mode == feedDecoder::kConverting && !fuzzIsUtf8(whole)) fuzzFault("converted text not UTF-8");

  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
  if (decode(declared, charset, 4096, &mode) != declared) fuzzFault("UTF-8 changed");
  return 0;
}
