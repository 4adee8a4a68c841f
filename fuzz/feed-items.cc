// The news tool's feed reader: any bytes as an RSS or Atom document. No field
// handed on exceeds 2047 bytes and no link has blanks around it. A document in
// UTF-8 (no NUL, no mark, no encoding named) gives the same items and the same
// reason when it is sent as UTF-16 instead, which reaches the parser in pieces
// cut elsewhere, and the same items after blank lines.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unicode/utf8.h>

#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz-support.h"
#include "news/feed-reader.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Items;

void collect(const char *title, const char *link, void *items) {
  if (strlen(title) > 2047 || strlen(link) > 2047) fuzzFault("a field beyond 2047 bytes");
  size_t length = strlen(link);
  if (length > 0 && (strchr(" \t\r\n", link[0]) != NULL || strchr(" \t\r\n", link[length - 1]))) {
    fuzzFault("link \"" + std::string(link) + "\" keeps its blanks");
  }
  static_cast<Items *>(items)->emplace_back(title, link);
}

Items read(std::string body, std::string *reason) {
  FILE *in = fmemopen(&body[0], body.size(), "r");
  if (in == nullptr) fuzzFault("fmemopen failed");
  url feedURL;
  URLNewAbsolute(&feedURL, "http://news.test/feeds/feed.xml");
  Items items;
  reason->clear();
  ReadFeedItems(in, NULL, &feedURL, collect, &items, reason);
  URLDispose(&feedURL);
  fclose(in);
  return items;
}

// The UTF-16LE form of valid UTF-8 text, behind its mark.
std::string utf16(const std::string &text) {
  std::string out = "\xFF\xFE";
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    uint16_t units[2] = {static_cast<uint16_t>(c), 0};
    int count = 1;
    if (c > 0xFFFF) {
      units[0] = static_cast<uint16_t>(0xD7C0 + (c >> 10));
      units[1] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
      count = 2;
    }
    for (int u = 0; u < count; u++) {
      out += static_cast<char>(units[u] & 0xFF);
      out += static_cast<char>(units[u] >> 8);
    }
  }
  return out;
}

bool isPlainUtf8(const std::string &text) {
  if (text.find('\0') != std::string::npos || text.find("encoding") != std::string::npos ||
      text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    return false;
  }
  return fuzzIsUtf8(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string body(reinterpret_cast<const char *>(data), size);
  std::string reason;
  Items items = read(body, &reason);
  if (!isPlainUtf8(body)) return 0;
  std::string otherReason;
  if (read(utf16(body), &otherReason) != items) fuzzFault("UTF-16 gives other items");
  if (otherReason != reason)
    fuzzFault("UTF-16 gives \"" + otherReason + "\", not \"" + reason + "\"");
  if (read("\n \r\n\t" + body, &otherReason) != items) fuzzFault("blank lines change the items");
  return 0;
}
