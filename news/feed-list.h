// Where the news tool's texts come from, and the feeds of a feed list. A text
// named by "file://" or by a path beginning "/", "./", "../" or "~/" is a local
// file; anything else is a web address. A feed list is either lines "name:
// address" or an OPML 1.0 or 2.0 document, told apart by its content.
#ifndef NEWS_FEED_LIST_H_
#define NEWS_FEED_LIST_H_

#include <stdio.h>

#include <string>
#include <vector>

// True when argument names a local file rather than a web address.
bool IsLocalSource(const char *argument);

// The path of the file a local argument names: a "file://" address without its
// prefix, percent escapes decoded ("file:///my%20feeds.txt" gives "/my
// feeds.txt", and "file://localhost/x" gives "/x"), "~/x" under home, any other
// path as it stands. False with *err set for a file address of another host, or
// "~/" without a home.
bool LocalSourcePath(const char *argument, const char *home, std::string *path, std::string *err);

// True when argument, a web address without a scheme such as "feeds.txt" or
// "my/feeds.opml", is also the name of a file here: the user may have meant it.
bool NamesLocalFile(const char *argument);

// One feed of a list: its name (an OPML outline's text, else its title; a text
// list keeps none) and its address as written.
struct FeedListEntry {
  std::string name;
  std::string address;
};

// The feeds of a list document, in document order. A document whose first
// element, past a byte-order mark, an XML declaration, comments and a document
// type, is <opml> is OPML: every <outline> with a non-blank xmlUrl is a feed,
// at any depth, its attributes' entities decoded. Anything else is read as
// lines: each feed is the rest of a line after the first colon and the colons
// and blanks that follow it, so a text without a colon holds no feed. False
// with *err set ("XML error at line L, column C: ...") for OPML that is not
// well-formed, the feeds before the error having been kept.
bool ParseFeedList(const std::string &document, std::vector<FeedListEntry> *feeds,
                   std::string *err);

// Reads body to its end and parses it as ParseFeedList does.
bool ReadFeedList(FILE *body, std::vector<FeedListEntry> *feeds, std::string *err);

#endif  // NEWS_FEED_LIST_H_
