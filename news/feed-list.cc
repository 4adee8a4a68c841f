/*
 * Classifies a text argument as local or web, turns local arguments into paths, and reads feed
 * lists. ParseFeedList decides the format from the content: IsOpml skips a byte-order mark and,
 * through SkipProlog, the prolog, then looks for an <opml element. OPML goes to expat, whose
 * OutlineStart handler appends entries to the vector passed as user data. Any other text goes
 * through ParseLines, which tokenizes an in-memory FILE. ReadFeedList first collects the whole
 * body into one string.
 */
#include "news/feed-list.h"

#include <ctype.h>
#include <expat.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "support/streamtokenizer.h"

namespace {

constexpr char kFilePrefix[] = "file://";
// sizeof counts the terminating NUL, so the length comes to 7.
constexpr size_t kFilePrefixLength = sizeof(kFilePrefix) - 1;
// Using only line breaks as delimiters makes an address run to the end of its line, blanks
// included.
constexpr char kLineDelimiters[] = "\r\n";
// What a text list's address may hold, as the lines of the first lists were read.
constexpr int kAddressBufferLength = 2048;

bool StartsWith(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string &text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); i++) {
    // The bound i + 2 < size ensures both digits exist. "%20" gives 2*16+0 = 32, a space, and i
    // skips both digits; "%2G" or a trailing "%4" stays literal.
    int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Skips blanks, and the markup that may come before an XML document's first
// element, from position at of document.
size_t SkipProlog(const std::string &document, size_t at) {
  static const struct {
    const char *open;
    const char *close;
  } kMarkup[] = {{"<?", "?>"}, {"<!--", "-->"}, {"<!", ">"}};
  for (;;) {
    at = document.find_first_not_of(" \t\r\n", at);
    // Text that is all blanks, or markup that is never closed, yields the document's size, and
    // IsOpml rejects that.
    if (at == std::string::npos) return document.size();
    bool skipped = false;
    for (const auto &markup : kMarkup) {
      if (document.compare(at, strlen(markup.open), markup.open) != 0) continue;
      size_t end = document.find(markup.close, at + strlen(markup.open));
      if (end == std::string::npos) return document.size();
      at = end + strlen(markup.close);
      skipped = true;
      break;
    }
    if (!skipped) return at;
  }
}

bool IsOpml(const std::string &document) {
  static const char kByteOrderMark[] = "\xEF\xBB\xBF";
  size_t at = document.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  at = SkipProlog(document, at);
  // The character after "<opml" must end the name, so "<opmlx" does not count; "<opml" at the very
  // end of the text does not count either.
  if (document.compare(at, 5, "<opml") != 0 || at + 5 >= document.size()) return false;
  char next = document[at + 5];
  return next == '>' || next == '/' || isspace(static_cast<unsigned char>(next));
}

std::string Trimmed(const char *text) {
  const char *end = text + strlen(text);
  while (isspace(static_cast<unsigned char>(*text))) text++;
  while (end > text && isspace(static_cast<unsigned char>(end[-1]))) end--;
  return std::string(text, end);
}

// The value of the attribute name among atts, or NULL.
const char *Attribute(const char **atts, const char *name) {
  for (; atts[0] != NULL; atts += 2) {
    if (strcasecmp(atts[0], name) == 0) return atts[1];
  }
  return NULL;
}

void OutlineStart(void *userData, const char *name, const char **atts) {
  if (strcasecmp(name, "outline") != 0) return;
  const char *xmlUrl = Attribute(atts, "xmlUrl");
  // Outlines without an xmlUrl, or with one that is only blanks (such as folders), add no feed.
  if (xmlUrl == NULL || Trimmed(xmlUrl).empty()) return;
  const char *text = Attribute(atts, "text");
  const char *title = Attribute(atts, "title");
  FeedListEntry entry;
  // A missing or empty text falls back to title; without either, the name is empty.
  entry.name = text != NULL && text[0] != '\0' ? text : title != NULL ? title : "";
  entry.address = Trimmed(xmlUrl);
  // userData is the feeds vector that ParseOpml registered.
  static_cast<std::vector<FeedListEntry> *>(userData)->push_back(entry);
}

bool ParseOpml(const std::string &document, std::vector<FeedListEntry> *feeds, std::string *err) {
  XML_Parser parser = XML_ParserCreate(NULL);
  XML_SetUserData(parser, feeds);
  XML_SetStartElementHandler(parser, OutlineStart);
  bool wellFormed =
      XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  if (!wellFormed) {
    *err = "XML error at line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + ": " +
           XML_ErrorString(XML_GetErrorCode(parser));
  }
  XML_ParserFree(parser);
  return wellFormed;
}

// The lines of a text list, read as the first feed lists were: past each colon,
// the colons and blanks after it, then the rest of the line.
void ParseLines(const std::string &document, std::vector<FeedListEntry> *feeds) {
  if (document.empty()) return;
  // An empty document is turned away before this call and simply adds no feed. The const_cast is
  // harmless because the stream is opened only for reading.
  FILE *stream = fmemopen(const_cast<char *>(document.data()), document.size(), "r");
  if (stream == NULL) return;
  streamtokenizer st;
  STNew(&st, stream, kLineDelimiters, true);
  char address[kAddressBufferLength];
  while (STSkipUntil(&st, ":") != EOF) {
    STSkipOver(&st, ": ");
    // Each pass finds the next colon and skips the colons and blanks after it. The token up to the
    // line end becomes an address with an empty name.
    if (STNextToken(&st, address, sizeof address)) feeds->push_back(FeedListEntry{"", address});
  }
  STDispose(&st);
  fclose(stream);
}

}  // namespace

bool IsLocalSource(const char *argument) {
  return strncasecmp(argument, kFilePrefix, kFilePrefixLength) == 0 || argument[0] == '/' ||
         StartsWith(argument, "./") || StartsWith(argument, "../") || StartsWith(argument, "~/");
}

bool LocalSourcePath(const char *argument, const char *home, std::string *path, std::string *err) {
  if (strncasecmp(argument, kFilePrefix, kFilePrefixLength) == 0) {
    const char *rest = argument + kFilePrefixLength;
    const char *slash = strchr(rest, '/');
    // The host is the text between the prefix and the next slash; only an empty host or
    // "localhost" means this machine.
    std::string host(rest, slash == NULL ? strlen(rest) : slash - rest);
    if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) {
      *err = "a file address names this machine, not \"" + host + "\"";
      return false;
    }
    *path = PercentDecoded(slash == NULL ? "/" : slash);
    return true;
  }
  if (StartsWith(argument, "~/")) {
    if (home == NULL || home[0] == '\0') {
      *err = "no home folder for \"~/\" (HOME is not set)";
      return false;
    }
    *path = std::string(home) + (argument + 1);
    return true;
  }
  *path = argument;
  return true;
}

bool NamesLocalFile(const char *argument) {
  struct stat status;
  // Names holding "://" are excluded. stat follows links, so a link to a regular file counts,
  // while folders and missing names do not.
  return argument[0] != '\0' && strstr(argument, "://") == NULL && stat(argument, &status) == 0 &&
         S_ISREG(status.st_mode);
}

bool ParseFeedList(const std::string &document, std::vector<FeedListEntry> *feeds,
                   std::string *err) {
  if (IsOpml(document)) return ParseOpml(document, feeds, err);
  ParseLines(document, feeds);
  return true;
}

bool ReadFeedList(FILE *body, std::vector<FeedListEntry> *feeds, std::string *err) {
  std::string document;
  char block[8192];
  size_t read;
  while ((read = fread(block, 1, sizeof block, body)) > 0) document.append(block, read);
  return ParseFeedList(document, feeds, err);
}
