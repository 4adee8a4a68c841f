// The body decoder: the first byte picks the coding and the second how the input
// is cut. Any input decodes to the same bytes and the same fault however it is
// cut into pieces and however small the room for output, and a body that was
// coded (compressed, then cut into chunks of sizes the input picks) decodes back
// to itself whole.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz/fuzz-support.h"
#include "support/body-decoder.h"
#include "support/body-decoder_testing.h"

namespace {

struct Decoded {
  std::string body;
  std::string fault;
  bool done;
};

// Decodes input fed in pieces of inPiece bytes into room of outRoom bytes.
Decoded decode(BodyCoding coding, const std::string &input, size_t inPiece, size_t outRoom) {
  BodyDecoder *decoder = BodyDecoderNew(coding);
  Decoded result;
  std::string out(outRoom, '\0');
  for (size_t at = 0; at < input.size() || at == 0; at += inPiece) {
    const char *in = input.data() + at;
    size_t left = std::min(inPiece, input.size() - at);
    size_t made;
    while ((made = BodyDecoderRun(decoder, &in, &left, &out[0], outRoom)) > 0) {
      result.body.append(out, 0, made);
    }
    if (left > 0 && BodyDecoderFault(decoder) == NULL && !BodyDecoderDone(decoder)) {
      fuzzFault("input left with room for output, yet no end and no fault");
    }
    if (left > 0) break;
  }
  BodyDecoderEndInput(decoder);
  result.done = BodyDecoderDone(decoder);
  if (BodyDecoderFault(decoder) != NULL) result.fault = BodyDecoderFault(decoder);
  BodyDecoderFree(decoder);
  return result;
}

// data in content, raw deflate rather than the zlib wrapping where rawDeflate.
std::string compressed(const std::string &data, ContentCoding content, bool rawDeflate) {
  return Compressed(data, content == kContentGzip ? 15 + 16 : rawDeflate ? -15 : 15);
}

// data in chunks whose sizes come from the bytes of data itself, each size line
// with an extension now and then, and a trailer after the last chunk.
std::string chunked(const std::string &data) {
  std::string out;
  char line[48];
  for (size_t at = 0, i = 0; at < data.size(); i++) {
    size_t size = 1 + static_cast<unsigned char>(data[i % data.size()]) % 97;
    if (size > data.size() - at) size = data.size() - at;
    snprintf(line, sizeof line, i % 3 == 0 ? "%zX;n=%zu\r\n" : "%zx\r\n", size, i);
    out += line + data.substr(at, size) + "\r\n";
    at += size;
  }
  return out + "0\r\nTrailer: x\r\n\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const BodyCoding coding = {(data[0] & 1) != 0, static_cast<ContentCoding>((data[0] >> 1) % 3)};
  const bool rawDeflate = (data[0] & 8) != 0;
  const size_t inPiece = 1 + data[1] % 17;
  const size_t outRoom = 1 + (data[1] >> 4);
  const std::string input(reinterpret_cast<const char *>(data) + 2, size - 2);

  Decoded whole = decode(coding, input, input.size() + 1, 1 << 16);
  Decoded pieces = decode(coding, input, inPiece, outRoom);
  if (pieces.body != whole.body) fuzzFault("pieces decode to other bytes than the whole");
  if (pieces.fault != whole.fault) fuzzFault("pieces fail otherwise: " + pieces.fault);
  if (pieces.done != whole.done) fuzzFault("pieces end otherwise than the whole");

  std::string coded = input;
  if (coding.content != kContentIdentity) coded = compressed(input, coding.content, rawDeflate);
  if (coding.chunked) coded = chunked(coded);
  Decoded back = decode(coding, coded, inPiece, outRoom);
  if (!back.fault.empty()) fuzzFault("a coded body fails: " + back.fault);
  if (back.body != input) fuzzFault("a coded body decodes to other bytes");
  if ((coding.chunked || coding.content != kContentIdentity) && !back.done) {
    fuzzFault("a coded body does not reach its end");
  }
  return 0;
}
