#include "news/feed-reader.h"

#include <expat.h>
#include <string.h>
#include <strings.h>

#include "support/streamtokenizer.h"

namespace {

constexpr int kFeedFieldLength = 2048;

// The item being collected while a feed is parsed.
struct rssFeedEntry {
  char title[kFeedFieldLength];
  char url[kFeedFieldLength];
  char *activeField;  // title, url or NULL: where character data goes
};

// User data of the XML parser.
struct rssFeedState {
  FeedItemHandler handler;
  void *clientData;
  rssFeedEntry entry;
};

void XMLCALL ProcessStartTag(void *userData, const XML_Char *name, const XML_Char **) {
  rssFeedEntry *entry = &static_cast<rssFeedState *>(userData)->entry;
  if (strcasecmp(name, "item") == 0) {
    memset(entry, 0, sizeof *entry);
  } else if (strcasecmp(name, "title") == 0) {
    entry->activeField = entry->title;
  } else if (strcasecmp(name, "link") == 0) {
    entry->activeField = entry->url;
  }
}

void XMLCALL ProcessEndTag(void *userData, const XML_Char *name) {
  rssFeedState *state = static_cast<rssFeedState *>(userData);
  state->entry.activeField = NULL;
  if (strcasecmp(name, "item") == 0) {
    state->handler(state->entry.title, state->entry.url, state->clientData);
  }
}

// Character data may come in pieces; they are joined, up to the field's capacity.
void XMLCALL ProcessTextData(void *userData, const XML_Char *text, int len) {
  char *field = static_cast<rssFeedState *>(userData)->entry.activeField;
  if (field == NULL) return;
  size_t used = strlen(field);
  size_t room = kFeedFieldLength - 1 - used;
  size_t count = static_cast<size_t>(len) < room ? static_cast<size_t>(len) : room;
  memcpy(field + used, text, count);
  field[used + count] = '\0';
}

}  // namespace

void ReadFeedItems(FILE *body, FeedItemHandler handler, void *clientData) {
  rssFeedState state;
  memset(&state, 0, sizeof state);
  state.handler = handler;
  state.clientData = clientData;
  XML_Parser parser = XML_ParserCreate(NULL);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, ProcessStartTag, ProcessEndTag);
  XML_SetCharacterDataHandler(parser, ProcessTextData);

  streamtokenizer st;
  STNew(&st, body, "\n", false);
  char piece[2048];
  while (STNextToken(&st, piece, sizeof piece)) {
    XML_Parse(parser, piece, static_cast<int>(strlen(piece)), false);
  }
  STDispose(&st);
  XML_Parse(parser, NULL, 0, true);
  XML_ParserFree(parser);
}
