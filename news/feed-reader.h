// Reads the items of an RSS feed: the body is streamed, in line-sized pieces,
// into an XML parser, and each item's title and link are handed on at its end
// tag. Both the indexing and the threads that fetch ahead of it read feeds so,
// and so find the same items.
#ifndef NEWS_FEED_READER_H_
#define NEWS_FEED_READER_H_

#include <stdio.h>

// Called at the end of each item with its title and link, each at most 2047
// characters (empty when the item has none), in document order.
typedef void (*FeedItemHandler)(const char *title, const char *link, void *clientData);

// Reads body to its end and hands every item to handler. A feed that is not
// well-formed yields the items that ended before its first error; nothing is
// reported.
void ReadFeedItems(FILE *body, FeedItemHandler handler, void *clientData);

#endif  // NEWS_FEED_READER_H_
