// Where the news tool reads its three texts from: the welcome text, the stop
// words and the feed list, each a web address or a local file (news/feed-list.h
// tells them apart), or none at all.
#ifndef NEWS_TEXT_SOURCES_H_
#define NEWS_TEXT_SOURCES_H_

#include <stdio.h>

#include <string>

// Each an address or a local file as the user would name it; empty for a text
// that is not read at all.
struct TextSources {
  std::string welcome;
  std::string stopWords;
  std::string feedList;
};

// What the user named, each NULL when not named: the feed list, the welcome
// text, the stop words, and the news server given at run time (by option or
// variable). buildServer is the build's news server.
struct NamedTexts {
  const char *feedList;
  const char *welcome;
  const char *stopWords;
  const char *runTimeServer;
  const char *buildServer;
};

// The texts not named come from the desk (/newsdesk/welcome.txt,
// /newsdesk/stop-words.txt, /newsdesk/rss-feeds.txt) of the run-time server,
// else of the build's, as "http://host:port/newsdesk/..." unless the server is
// given with its scheme. A local feed list was asked of no server, so it takes
// the welcome text and stop words from one only when one is named at run time,
// and otherwise goes without them.
TextSources ChooseTextSources(const NamedTexts &named);

// Opens the local file that source names (news/feed-list.h's rules, "~/" under
// home) for reading. NULL with *err set, in the system's words for a file that
// cannot be read ("no such file or directory"), otherwise; the caller closes it.
FILE *OpenLocalText(const char *source, const char *home, std::string *err);

#endif  // NEWS_TEXT_SOURCES_H_
