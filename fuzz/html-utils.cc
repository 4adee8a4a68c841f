// The HTML text utilities: any bytes as a page. Decoding escapes never lengthens a
// word and leaves a word without '&' alone; skipping markup and reading tags
// consume the page to its end; every tag read is cut to its buffer and ends in '>'.
#include "support/html-utils.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/fuzz-support.h"
#include "support/streamtokenizer.h"

namespace {

void checkDecoding(const std::string &word) {
  std::vector<char> text(word.c_str(), word.c_str() + strlen(word.c_str()) + 1);
  const std::string before = text.data();
  RemoveEscapeCharacters(text.data());
  if (strlen(text.data()) > before.size()) fuzzFault("decoding lengthened \"" + before + "\"");
  if (before.find('&') == std::string::npos && before != text.data()) {
    fuzzFault("decoding changed \"" + before + "\", which holds no escape");
  }
}

// Reads the page as the article scanner does: words, and markup skipped at '<'.
void scanPage(FILE *page) {
  streamtokenizer st;
  STNew(&st, page, " \t\n<>&;", false);
  char word[64];
  while (STNextToken(&st, word, sizeof word)) {
    if (strcmp(word, "<") == 0) {
      SkipIrrelevantContent(&st);
    } else {
      checkDecoding(word);
    }
  }
  STDispose(&st);
}

void readTags(FILE *page, int bufferLength) {
  streamtokenizer st;
  STNew(&st, page, " ", false);
  std::vector<char> tag(bufferLength);
  while (GetNextTag(&st, tag.data(), bufferLength)) {
    size_t length = strlen(tag.data());
    if (length > static_cast<size_t>(bufferLength - 1) || length == 0 || tag[length - 1] != '>') {
      fuzzFault("the tag \"" + std::string(tag.data()) +
                "\" is not cut to its buffer or not closed");
    }
  }
  STDispose(&st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int bufferLength = 3 + data[0] % 30;
  std::string page(reinterpret_cast<const char *>(data) + 1, size - 1);
  checkDecoding(page);

  FILE *in = fmemopen(&page[0], page.size(), "r");
  if (in == nullptr) fuzzFault("fmemopen failed");
  scanPage(in);
  if (fgetc(in) != EOF) fuzzFault("scanning stopped before the end of the page");
  rewind(in);
  readTags(in, bufferLength);
  fclose(in);
  return 0;
}
