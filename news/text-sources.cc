/*
 * Decides where each of the news tool's three texts comes from, and opens the local ones.
 * ChooseTextSources picks one server, the run-time one before the build's, and builds desk
 * addresses for the texts left unnamed. It builds them only when the feed list is unnamed, is not
 * local, or a run-time server was given. OpenLocalText turns a local source into a path, opens a
 * regular file or stream there, and hands back a stdio stream over it.
 */
#include "news/text-sources.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "news/feed-list.h"
#include "news/fetch-failure.h"
#include "support/regular-file.h"
#include "support/url.h"

namespace {

constexpr char kDeskFolder[] = "/newsdesk/";
constexpr char kWelcomeText[] = "welcome.txt";
constexpr char kStopWords[] = "stop-words.txt";
constexpr char kFeedList[] = "rss-feeds.txt";

std::string DeskAddress(const char *server, const char *text) {
  std::string address = strstr(server, "://") != NULL ? server : std::string(kHttpPrefix) + server;
  return address + kDeskFolder + text;
}

}  // namespace

TextSources ChooseTextSources(const NamedTexts &named) {
  const char *server = named.runTimeServer != NULL ? named.runTimeServer : named.buildServer;
  // The feed list alone decides whether unnamed texts are fetched: a NULL or non-local list means
  // a server is asked anyway.
  bool fromServer =
      named.runTimeServer != NULL || named.feedList == NULL || !IsLocalSource(named.feedList);
  TextSources sources;
  sources.feedList = named.feedList != NULL ? named.feedList : DeskAddress(server, kFeedList);
  if (named.welcome != NULL) {
    sources.welcome = named.welcome;
  } else if (fromServer) {
    sources.welcome = DeskAddress(server, kWelcomeText);
  }
  if (named.stopWords != NULL) {
    sources.stopWords = named.stopWords;
  } else if (fromServer) {
    sources.stopWords = DeskAddress(server, kStopWords);
  }
  return sources;
}

FILE *OpenLocalText(const char *source, const char *home, std::string *err) {
  std::string path;
  int fd;
  if (!LocalSourcePath(source, home, &path, err) ||
      !openRegularFile(path, &fd, err, FileKinds::kRegularOrStream)) {
    *err = UnreadableFile(*err);
    return NULL;
  }
  // If fdopen fails, no stream owns the descriptor yet, so it is closed here. On success the
  // returned stream owns it.
  FILE *text = fdopen(fd, "r");
  if (text == NULL) {
    *err = UnreadableFile(strerror(errno));
    close(fd);
  }
  return text;
}
