// The stream tokenizer, driven as the news tool reads its feed list and as a
// word scanner reads text: any bytes as the stream. Every feed address read is a
// non-empty part of one line that fits its buffer; tokens read with the
// delimiters kept give back the whole stream, zero bytes aside, and with the
// delimiters discarded give back everything but the delimiters.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/fuzz-support.h"
#include "support/streamtokenizer.h"

namespace {

const int kFeedAddressLength = 2048;

FILE *openStream(std::string *text) {
  FILE *in = fmemopen(&(*text)[0], text->size(), "r");
  if (in == nullptr) fuzzFault("fmemopen failed");
  return in;
}

void readFeedList(std::string text) {
  FILE *in = openStream(&text);
  streamtokenizer st;
  STNew(&st, in, "\r\n", true);
  char address[kFeedAddressLength];
  while (STSkipUntil(&st, ":") != EOF) {
    STSkipOver(&st, ": ");
    if (!STNextToken(&st, address, sizeof address)) break;
    size_t length = strlen(address);
    if (length == 0 || length >= sizeof address || strpbrk(address, "\r\n") != nullptr) {
      fuzzFault("feed address \"" + std::string(address) + "\"");
    }
  }
  STDispose(&st);
  fclose(in);
}

// What the tokens of `text` join to: the text without zero bytes, and without
// the delimiters as well when they are discarded.
std::string expectedJoin(const std::string &text, const std::string &delimiters, bool discard) {
  std::string joined;
  for (char c : text) {
    if (c != '\0' && !(discard && delimiters.find(c) != std::string::npos)) joined += c;
  }
  return joined;
}

void checkTokens(std::string text, const std::string &delimiters, bool discard, int bufferLength) {
  FILE *in = openStream(&text);
  streamtokenizer st;
  STNew(&st, in, delimiters.c_str(), discard);
  std::vector<char> token(bufferLength);
  std::string joined;
  while (STNextToken(&st, token.data(), bufferLength)) {
    size_t length = strlen(token.data());
    if (length > static_cast<size_t>(bufferLength - 1)) fuzzFault("a token overruns its buffer");
    if (length > 1 && strpbrk(token.data(), delimiters.c_str()) != nullptr) {
      fuzzFault("the token \"" + std::string(token.data()) + "\" holds a delimiter");
    }
    joined += token.data();
  }
  STDispose(&st);
  fclose(in);
  if (joined != expectedJoin(text, delimiters, discard)) {
    fuzzFault(std::string("the tokens join to something else with the delimiters ") +
              (discard ? "discarded" : "kept"));
  }
}

}  // namespace

// Input: a buffer length, up to four delimiters ended by a line feed, the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const std::string input(reinterpret_cast<const char *>(data), size);
  const int bufferLength = 2 + data[0] % 16;
  size_t end = input.find('\n', 1);
  std::string delimiters =
      input.substr(1, std::min<size_t>(end == std::string::npos ? 0 : end - 1, 4));
  delimiters = delimiters.c_str();  // a set ends at a zero byte
  if (delimiters.empty()) delimiters = " ";
  const std::string stream = end == std::string::npos ? input : input.substr(end + 1);
  if (stream.empty()) return 0;

  readFeedList(stream);
  checkTokens(stream, delimiters, false, bufferLength);
  checkTokens(stream, delimiters, true, bufferLength);
  return 0;
}
