// Why a fetch of the news tool failed, in the words of its one line on standard
// error, "feedscan: <whole address>: <reason>". Every failure is worded here, so
// that a feed, an article and a configuration text that fail alike read alike.
#ifndef NEWS_FETCH_FAILURE_H_
#define NEWS_FETCH_FAILURE_H_

#include <string>

#include "support/urlconnection.h"

// The reason for an answer that ends a fetch without the document asked for:
// why the server was not reached ("connection refused", "no such host", "timed
// out", a TLS failure), "no status line" when it answered without one, "too
// many redirects (N)" when followable (a redirect the fetch's rule follows)
// comes after redirectsFollowed redirects, the limit, "<code> <phrase> without a
// Location" for a followable one that names no target, and otherwise the status
// ("404 Not Found", "303 See Other").
std::string FetchFailure(const urlconnection *urlconn, bool followable, int redirectsFollowed);

// The reason for an item that names no link: `item "<title>" has no link`.
std::string ItemWithoutLink(const char *title);

// The reason for a local file that cannot be read: the system's reason, as
// "no such file or directory".
std::string UnreadableFile(const std::string &why);

// What is added to the reason when argument, taken as a web address, could not
// be fetched although a file of that name exists here: "; for the file, write
// ./<argument>".
std::string LocalFileHint(const char *argument);

// The whole line: "feedscan: <address>: <reason>" and a line break.
std::string FailureLine(const std::string &address, const std::string &reason);

#endif  // NEWS_FETCH_FAILURE_H_
