#include "news/feed-reader.h"

#include <expat.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <memory>
#include <vector>

#include "news/character-references.h"
#include "news/feed-decoder.h"
#include "support/url.h"

namespace {

constexpr int kFeedFieldLength = 2048;
// The first piece handed to the parser; each later one is as long as all the
// body before it, so that a token as long as the feed (one comment, one text)
// is scanned a bounded number of times, not once per piece.
constexpr size_t kFeedPieceLength = 4096;
// How many elements start between looks at the clock.
constexpr int kElementsPerClockLook = 1024;

// The item being collected while a feed is parsed.
struct rssFeedEntry {
  char title[kFeedFieldLength];
  char url[kFeedFieldLength];
  char guid[kFeedFieldLength];  // a permanent address, for an RSS item without a link
  char *activeField;            // title, url, guid or NULL: where character data goes
};

// An xml:base in effect, and the depth of the element that gave it.
struct BaseInScope {
  int depth;
  std::string address;
};

// User data of the XML parser.
struct rssFeedState {
  FeedItemHandler handler;
  void *clientData;
  rssFeedEntry entry;
  std::string feedAddress;         // with its scheme prefix
  std::vector<BaseInScope> bases;  // innermost last
  int depth;                       // of the element open innermost; 0 outside the root
  bool rootSeen;
  bool feedLike;  // the root is rss, RDF or feed
  bool atom;      // the root is feed
  int items;
  // Where the link was found: the base then in effect, and whether an
  // xml:base gave it.
  std::string linkBase;
  bool linkUnderXmlBase;
  // Atom: the depth of the entry and of its title, 0 outside them.
  int entryDepth;
  int titleDepth;
  bool titleIsHtml;  // escaped HTML, to be reduced to its text
  bool linkChosen;
  XML_Parser parser;
  std::vector<std::string> *passedOver;  // or NULL
  std::string stopped;                   // why the reading was stopped, or empty
  double startSeconds;                   // processor time when the reading began
  double handlerSeconds;                 // processor time spent in the handler
  int elementsSinceClockLook;
};

// Processor time of the calling thread: feeds are read in several threads.
double ThreadSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

void Stop(rssFeedState *state, const std::string &why) {
  if (!state->stopped.empty()) return;
  state->stopped = why;
  XML_StopParser(state->parser, false);
}

// The reading's own processor time is bounded; the items' handler's is not its
// to count.
void CheckProcessorTime(rssFeedState *state) {
  double spent = ThreadSeconds() - state->startSeconds - state->handlerSeconds;
  if (spent > kFeedProcessorSeconds) {
    Stop(state, "reading took more than " + std::to_string(kFeedProcessorSeconds) +
                    " s of processor time");
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of attribute name (compared exactly), or NULL.
const char *Attribute(const XML_Char **atts, const char *name) {
  for (int i = 0; atts[i] != NULL; i += 2) {
    if (strcmp(atts[i], name) == 0) return atts[i + 1];
  }
  return NULL;
}

const char *CurrentBase(const rssFeedState *state) {
  return state->bases.empty() ? state->feedAddress.c_str() : state->bases.back().address.c_str();
}

// An xml:base is read against the base around it; one naming another scheme
// leaves that base in effect.
void EnterBase(rssFeedState *state, const XML_Char **atts) {
  const char *base = Attribute(atts, "xml:base");
  if (base == NULL) return;
  if (state->bases.size() >= static_cast<size_t>(kMaxXmlBaseDepth)) {
    Stop(state, "xml:base nested deeper than " + std::to_string(kMaxXmlBaseDepth) + " elements");
    return;
  }
  char *resolved = URLResolveReference(CurrentBase(state), base);
  if (resolved == NULL) return;
  state->bases.push_back({state->depth, resolved});
  free(resolved);
}

// Appends len bytes of text to field, up to its capacity.
void AppendToField(char *field, const char *text, size_t len) {
  size_t used = strlen(field);
  size_t room = kFeedFieldLength - 1 - used;
  size_t count = len < room ? len : room;
  memcpy(field + used, text, count);
  field[used + count] = '\0';
}

void RememberLinkBase(rssFeedState *state) {
  state->linkBase = CurrentBase(state);
  state->linkUnderXmlBase = !state->bases.empty();
}

bool IsRssOrAtomRoot(const char *name) {
  size_t length = strlen(name);
  return strcasecmp(name, "rss") == 0 || strcasecmp(name, "feed") == 0 ||
         strcasecmp(name, "rdf") == 0 || (length > 4 && strcasecmp(name + length - 4, ":rdf") == 0);
}

bool TypeIsHtml(const XML_Char **atts) {
  const char *type = Attribute(atts, "type");
  const char *mode = Attribute(atts, "mode");
  if (type == NULL || (mode != NULL && strcmp(mode, "xml") == 0)) return false;
  return strcasecmp(type, "html") == 0 || strcasecmp(type, "text/html") == 0;
}

// The RSS rules that act on start tags: item, title, link and a
// guid that is a permanent address.
void RssStartTag(rssFeedState *state, const XML_Char *name, const XML_Char **atts) {
  rssFeedEntry *entry = &state->entry;
  if (strcasecmp(name, "item") == 0) {
    memset(entry, 0, sizeof *entry);
  } else if (strcasecmp(name, "title") == 0) {
    entry->activeField = entry->title;
  } else if (strcasecmp(name, "link") == 0) {
    entry->activeField = entry->url;
    RememberLinkBase(state);
  } else if (strcasecmp(name, "guid") == 0) {
    const char *permaLink = Attribute(atts, "isPermaLink");
    if (permaLink == NULL || strcmp(permaLink, "true") == 0) entry->activeField = entry->guid;
  }
}

void AtomStartTag(rssFeedState *state, const XML_Char *name, const XML_Char **atts) {
  rssFeedEntry *entry = &state->entry;
  if (state->entryDepth == 0) {
    if (strcasecmp(name, "entry") != 0) return;
    memset(entry, 0, sizeof *entry);
    state->entryDepth = state->depth;
    state->linkChosen = false;
    return;
  }
  if (state->depth != state->entryDepth + 1) return;
  if (strcasecmp(name, "title") == 0) {
    entry->title[0] = '\0';
    state->titleDepth = state->depth;
    state->titleIsHtml = TypeIsHtml(atts);
  } else if (strcasecmp(name, "link") == 0 && !state->linkChosen) {
    const char *rel = Attribute(atts, "rel");
    const char *href = Attribute(atts, "href");
    if ((rel == NULL || strcmp(rel, "alternate") == 0) && href != NULL) {
      AppendToField(entry->url, href, strlen(href));
      RememberLinkBase(state);
      state->linkChosen = true;
    }
  }
}

void XMLCALL ProcessStartTag(void *userData, const XML_Char *name, const XML_Char **atts) {
  rssFeedState *state = static_cast<rssFeedState *>(userData);
  state->depth++;
  if (++state->elementsSinceClockLook == kElementsPerClockLook) {
    state->elementsSinceClockLook = 0;
    CheckProcessorTime(state);
  }
  if (!state->rootSeen) {
    state->rootSeen = true;
    state->feedLike = IsRssOrAtomRoot(name);
    state->atom = strcasecmp(name, "feed") == 0;
  }
  EnterBase(state, atts);
  if (state->atom) {
    AtomStartTag(state, name, atts);
  } else {
    RssStartTag(state, name, atts);
  }
}

// Reduces HTML in place to its text: tags dropped, references decoded.
void ReduceHtmlToText(char *text) {
  char *out = text;
  for (const char *in = text; *in != '\0';) {
    if (*in == '<') {
      const char *close = strchr(in, '>');
      if (close == NULL) break;
      in = close + 1;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
  DecodeCharacterReferences(text);
}

// Cuts the blanks and line breaks around text, in place.
char *Trimmed(char *text) {
  while (IsBlank(*text)) text++;
  size_t length = strlen(text);
  while (length > 0 && IsBlank(text[length - 1])) length--;
  text[length] = '\0';
  return text;
}

bool HasHttpScheme(const char *address) {
  return strncasecmp(address, kHttpPrefix, strlen(kHttpPrefix)) == 0 ||
         strncasecmp(address, kHttpsPrefix, strlen(kHttpsPrefix)) == 0;
}

// RSS hands a scheme-less "host/a" on as an address, so only links that cannot
// be read so are resolved there.
bool RssLinkIsRelative(const char *link, bool underXmlBase) {
  if (underXmlBase) return URLIsRelativeReference(link);
  return link[0] == '/' || link[0] == '?' || strncmp(link, "./", 2) == 0 ||
         strncmp(link, "../", 3) == 0;
}

bool IsControl(unsigned char code) { return code < 0x20 || code == 0x7f; }

// Makes blanks of the control characters of text, the C1 ones (U+0080 to
// U+009F, two bytes each) included, so that no title writes to a terminal.
void BlankControls(char *text) {
  for (unsigned char *p = reinterpret_cast<unsigned char *>(text); *p != '\0'; p++) {
    if (IsControl(*p)) {
      *p = ' ';
    } else if (*p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) {
      p[0] = ' ';
      p[1] = ' ';
      p++;
    }
  }
}

bool HoldsControl(const char *text) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; p++) {
    if (IsControl(*p)) return true;
  }
  return false;
}

// Hands the item collected to the handler, its link made an address; the
// entry stays as collected, since the RSS rules may hand it on again. A link
// that holds a control character, raw or from a reference, could end a request
// line: its item is passed over.
void HandOver(rssFeedState *state) {
  rssFeedEntry *entry = &state->entry;
  char link[kFeedFieldLength];
  char guid[kFeedFieldLength];
  memcpy(link, entry->url, sizeof link);
  memcpy(guid, entry->guid, sizeof guid);
  char *address = Trimmed(link);
  bool underXmlBase = state->linkUnderXmlBase;
  if (!state->atom && address[0] == '\0' && HasHttpScheme(Trimmed(guid))) {
    address = Trimmed(guid);
    underXmlBase = false;
  }
  bool relative =
      state->atom ? URLIsRelativeReference(address) : RssLinkIsRelative(address, underXmlBase);
  char *resolved = NULL;
  if (relative && address[0] != '\0') {
    resolved = URLResolveReference(state->linkBase.c_str(), address);
    // Dropping a fragment can bare the blanks before its '#'.
    if (resolved != NULL && strlen(resolved) < kFeedFieldLength) address = Trimmed(resolved);
  }
  state->items++;
  char title[kFeedFieldLength];
  memcpy(title, entry->title, sizeof title);
  BlankControls(title);
  if (HoldsControl(address)) {
    if (state->passedOver != NULL) {
      state->passedOver->push_back(std::string("the link of item \"") + title +
                                   "\" holds a control character");
    }
  } else {
    double before = ThreadSeconds();
    state->handler(title, address, state->clientData);
    state->handlerSeconds += ThreadSeconds() - before;
  }
  free(resolved);
}

void XMLCALL ProcessEndTag(void *userData, const XML_Char *name) {
  rssFeedState *state = static_cast<rssFeedState *>(userData);
  if (state->atom) {
    if (state->depth == state->titleDepth) {
      state->titleDepth = 0;
      if (state->titleIsHtml) ReduceHtmlToText(state->entry.title);
      char *title = Trimmed(state->entry.title);
      memmove(state->entry.title, title, strlen(title) + 1);
    } else if (state->depth == state->entryDepth) {
      state->entryDepth = 0;
      HandOver(state);
    }
  } else {
    state->entry.activeField = NULL;
    if (strcasecmp(name, "item") == 0) HandOver(state);
  }
  if (!state->bases.empty() && state->bases.back().depth == state->depth) state->bases.pop_back();
  state->depth--;
}

// Character data may come in pieces; they are joined, up to the field's capacity.
void XMLCALL ProcessTextData(void *userData, const XML_Char *text, int len) {
  rssFeedState *state = static_cast<rssFeedState *>(userData);
  char *field =
      state->atom ? (state->titleDepth > 0 ? state->entry.title : NULL) : state->entry.activeField;
  if (field != NULL) AppendToField(field, text, static_cast<size_t>(len));
}

// Fills piece from the decoder as far as the body goes; the count stored.
size_t ReadPiece(feedDecoder *decoder, std::vector<char> *piece) {
  size_t length = 0;
  size_t got;
  while (length < piece->size() &&
         (got = FeedDecoderRead(decoder, piece->data() + length, piece->size() - length)) > 0) {
    length += got;
  }
  return length;
}

}  // namespace

// The reader's state and buffers are on the heap: feeds are also read in the
// thread package's threads, whose stacks are small.
bool ReadFeedItems(FILE *body, const char *charset, const url *feedURL, FeedItemHandler handler,
                   void *clientData, std::string *reason, std::vector<std::string> *passedOver) {
  std::unique_ptr<rssFeedState> state(new rssFeedState{});
  state->handler = handler;
  state->clientData = clientData;
  state->passedOver = passedOver;
  state->startSeconds = ThreadSeconds();
  state->feedAddress = feedURL->scheme == kSchemeHttps ? kHttpsPrefix : kHttpPrefix;
  state->feedAddress += feedURL->fullName;
  std::vector<char> piece(kFeedPieceLength);

  std::unique_ptr<feedDecoder> decoder(new feedDecoder);
  if (!FeedDecoderNew(decoder.get(), body, charset)) {
    *reason = decoder->failure;
    FeedDecoderDispose(decoder.get());
    // Read on to the end, as a feed always is, so that a cut answer still shows.
    while (fread(piece.data(), 1, piece.size(), body) > 0) continue;
    return false;
  }

  // The body reaches the parser as UTF-8, whatever its declaration says.
  XML_Parser parser = XML_ParserCreate("UTF-8");
  state->parser = parser;
  XML_SetUserData(parser, state.get());
  XML_SetElementHandler(parser, ProcessStartTag, ProcessEndTag);
  XML_SetCharacterDataHandler(parser, ProcessTextData);
  bool wellFormed = true;
  size_t length;
  size_t readSoFar = 0;
  while ((length = ReadPiece(decoder.get(), &piece)) > 0) {
    if (wellFormed && state->stopped.empty()) {
      wellFormed =
          XML_Parse(parser, piece.data(), static_cast<int>(length), false) == XML_STATUS_OK;
      CheckProcessorTime(state.get());
    }
    readSoFar += length;
    if (piece.size() < readSoFar) piece.resize(readSoFar);
  }
  if (wellFormed && state->stopped.empty()) {
    wellFormed = XML_Parse(parser, NULL, 0, true) == XML_STATUS_OK;
  }

  bool complete = wellFormed && state->stopped.empty() && state->items > 0;
  if (!state->stopped.empty()) {
    *reason = state->stopped;
  } else if (!wellFormed && (!state->rootSeen || state->feedLike || state->items > 0)) {
    char text[256];
    snprintf(text, sizeof text, "XML error at line %lu, column %lu: %s",
             static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)) + decoder->skippedLines,
             static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)) + 1,
             XML_ErrorString(XML_GetErrorCode(parser)));
    *reason = text;
  } else if (!complete) {
    *reason = "no RSS or Atom items";
  }
  XML_ParserFree(parser);
  FeedDecoderDispose(decoder.get());
  return complete;
}
