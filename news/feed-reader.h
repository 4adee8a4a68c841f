// Reads the items of an RSS or Atom feed: the body is decoded to UTF-8 and
// streamed, piece by piece, into an XML parser, and each item's title and link
// are handed on at its end tag. Whoever fetches a feed reads it so, once, for
// the fetch plan.
//
// RSS (0.91 to 2.0, and 1.0's items outside the channel): element names in any
// letter case, no namespaces, the last title and link since the item began; an
// item without a link takes its guid when that is a permanent address. Atom
// (1.0 and 0.3, a document whose root is "feed"): each entry's own title, its
// markup reduced to text, and the href of its first link whose rel is
// "alternate" or absent.
#ifndef NEWS_FEED_READER_H_
#define NEWS_FEED_READER_H_

#include <stdio.h>

#include <string>
#include <vector>

#include "support/url.h"

// Bounds on one feed's reading, beside the answer's bytes.
inline constexpr int kMaxXmlBaseDepth = 256;
inline constexpr int kFeedProcessorSeconds = 10;

// Called at the end of each item with its title and link, each at most 2047
// bytes (empty when the item has none), in document order.
typedef void (*FeedItemHandler)(const char *title, const char *link, void *clientData);

// Reads body to its end and hands every item to handler. charset is the
// answer's charset parameter or NULL. Links are stripped of surrounding blanks
// and line breaks; relative ones are resolved against xml:base and feedURL,
// the address the feed was read from (all of them in Atom; in RSS
// those beginning with "/", "./", "../" or "?", and any under an xml:base).
// Control characters of a title become blanks; an item whose link holds one is
// passed over, and, when passedOver is not NULL, a line naming it is added there
// ("the link of item \"T\" holds a control character").
// True when the feed was read whole and held items; false with *reason set
// ("XML error at line L, column C: ...", an unknown encoding, "no RSS or Atom
// items", a bound that stopped the reading) otherwise, the items before the
// error having been handed on. The reading stops at an xml:base nested deeper
// than kMaxXmlBaseDepth, and once the reading itself (the handler's work apart)
// has taken kFeedProcessorSeconds of processor time.
bool ReadFeedItems(FILE *body, const char *charset, const url *feedURL, FeedItemHandler handler,
                   void *clientData, std::string *reason,
                   std::vector<std::string> *passedOver = NULL);

#endif  // NEWS_FEED_READER_H_
