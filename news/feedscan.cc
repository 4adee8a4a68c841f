// feedscan: fetches a welcome text, a stop-word list and a list of news feeds from
// the news desk's web server or from the user's own files, indexes the words of
// every article the feeds name, then answers one-word queries with the articles
// that use the word most often.
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "news-build-config.h"
#include "news/document-source.h"
#include "news/feed-list.h"
#include "news/feed-reader.h"
#include "news/fetch-failure.h"
#include "news/redirect-rule.h"
#include "news/text-sources.h"
#include "news/unicode-words.h"
#include "news/word-index.h"
#include "support/hashset.h"
#include "support/platform.h"
#include "support/process-hygiene.h"
#include "support/streamtokenizer.h"
#include "support/url.h"
#include "support/urlconnection.h"
#include "support/vector.h"
#if !TARGET_PLATFORM_SOLARIS
#include "news/prefetcher.h"
#include "support/thread_kestrel.h"
#endif

// Names the news desk's server at run time, in place of the build's NEWS_SERVER.
static const char kNewsServerVariable[] = "FEEDSCAN_NEWS_SERVER";
static const char kNewLineDelimiters[] = "\r\n";
static const int kNumStopWordsBuckets = 1009;
static const int kNumIndexEntryBuckets = 10007;
static const int kMaxArticlesListed = 10;

// Documents fetched at once while indexing: the Solaris build has no threads.
static const int kDefaultJobs = kSolarisBuild ? 1 : 16;
static const int kMaxJobs = 64;

// Everything the tool knows; its containers are released by rssDatabaseDispose.
struct rssDatabase {
  hashset stopWords;              // owned texts
  hashset indices;                // rssIndexEntry
  vector previouslySeenArticles;  // rssNewsArticle; position = article id
  UnicodeWords *unicodeWords;     // words of any script, folded; NULL: the POSIX words
};

struct rssNewsArticle {
  char *title;    // owned
  char *server;   // owned
  char *fullURL;  // owned
};

// What the indexing of feeds and articles works with.
struct rssIndexer {
  rssDatabase *db;
  DocumentSource *source;  // where feeds and articles come from
};

// What one fetch does with the addresses it meets and with its last answer.
struct FetchClient {
  // Asked before each address, the first and every redirect target, is fetched;
  // false ends the fetch there. NULL fetches every address.
  bool (*shouldFetch)(const url *u, void *clientData);
  // Given the answer that is not followed: any that is not a redirect of the
  // rule, one without a Location, and the one past the redirect limit, after
  // hop redirects. address is the text that u was made from.
  void (*handleAnswer)(const url *u, const char *address, urlconnection *urlconn, int hop,
                       void *clientData);
  void *clientData;
};

// Reads a configuration text from body, read from address; clientData is the
// reader's own.
typedef void (*ConfigurationReader)(FILE *body, const std::string &address, void *clientData);

// What the command line asks for; NULL for a text not named on it.
struct Options {
  const char *feedList;
  const char *newsServer;
  const char *welcome;
  const char *stopWords;
  int jobs;
  bool unicodeWords;
  bool help;
  bool version;
};

static bool ParseArguments(int argc, char *argv[], Options *options, std::string *err);
static void PrintUsage(FILE *out);
static TextSources ChooseTextSources(const Options *options);
static void rssDatabaseNew(rssDatabase *db, UnicodeWords *unicodeWords);
static void rssDatabaseDispose(rssDatabase *db);
static void Welcome(const std::string &welcomeTextURL);
static void LoadStopWords(rssDatabase *db, const std::string &stopWordsURL);
static void BuildIndices(rssDatabase *db, const std::string &feedsFileURL, int jobs);
static void QueryIndices(rssDatabase *db);
static void ProcessFeed(rssIndexer *indexer, const char *remoteDocumentName);
static void PullAllNewsItems(rssIndexer *indexer, const url *u, urlconnection *urlconn);
static void ReportFailure(const std::string &address, const std::string &reason);
static void ParseArticle(rssIndexer *indexer, const char *articleTitle, const char *articleURL);
static void ProcessResponse(rssDatabase *db, const char *word);
static void ListTopArticles(rssIndexEntry *matchingEntry, vector *previouslySeenArticles,
                            const char *shownWord);

int main(int argc, char *argv[]) {
  guardStandardStreams("feedscan");
  Options options;
  std::string err;
  if (!ParseArguments(argc, argv, &options, &err)) {
    fprintf(stderr, "feedscan: %s\n", err.c_str());
    PrintUsage(stderr);
    return 2;
  }
  if (options.help) {
    PrintUsage(stdout);
    return 0;
  }
  if (options.version) {
    printf("feedscan %s\n", SUITE_VERSION);
    return 0;
  }
  TextSources sources = ChooseTextSources(&options);
  URLConnectionSetUserAgent("feedscan/" SUITE_VERSION);
  UnicodeWords words;
  if (options.unicodeWords && !words.setUp(&err)) {
    fprintf(stderr, "feedscan: %s\n", err.c_str());
    return 1;
  }
#if !TARGET_PLATFORM_SOLARIS
  InitThreadPackage(false);
#endif
  rssDatabase db;
  rssDatabaseNew(&db, options.unicodeWords ? &words : NULL);
  Welcome(sources.welcome);
  LoadStopWords(&db, sources.stopWords);
  BuildIndices(&db, sources.feedList, options.jobs);
  QueryIndices(&db);
  rssDatabaseDispose(&db);
  return 0;
}

// feedscan [option...] [feed-list] | --help | --version: the options in any
// order, then the first argument that does not begin with '-' names the feed
// list, and any after it are ignored. False, with *err naming the mistake, for an
// unknown option, one without its value, or a bad count.
static bool ParseArguments(int argc, char *argv[], Options *options, std::string *err) {
  *options = Options{NULL, NULL, NULL, NULL, kDefaultJobs, false, false, false};
  const struct {
    const char *name;
    const char **value;
  } kTexts[] = {
      {"--news-server", &options->newsServer},
      {"--welcome", &options->welcome},
      {"--stop-words", &options->stopWords},
  };
  int next = 1;
  for (; next < argc && argv[next][0] == '-'; next++) {
    const char *option = argv[next];
    if (strcmp(option, "--unicode-words") == 0) {
      options->unicodeWords = true;
      continue;
    }
    if (strcmp(option, "--help") == 0) {
      options->help = true;
      continue;
    }
    if (strcmp(option, "--version") == 0) {
      options->version = true;
      continue;
    }
    bool known = strcmp(option, "--jobs") == 0;
    for (const auto &text : kTexts) known = known || strcmp(option, text.name) == 0;
    if (!known) {
      *err = "unknown option \"" + std::string(option) + "\"";
      return false;
    }
    if (next + 1 >= argc) {
      *err = "option \"" + std::string(option) + "\" needs a value";
      return false;
    }
    const char *value = argv[++next];
    for (const auto &text : kTexts) {
      if (strcmp(option, text.name) == 0) *text.value = value;
    }
    if (strcmp(option, "--jobs") != 0) continue;
    char *end;
    long count = strtol(value, &end, 10);
    if (end == value || *end != '\0' || count < 1 || count > kMaxJobs) {
      *err = "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not \"" +
             value + "\"";
      return false;
    }
    options->jobs = static_cast<int>(count);
  }
  if (next < argc) options->feedList = argv[next];
  return true;
}

static void PrintUsage(FILE *out) {
  fprintf(out,
          "usage: feedscan [--jobs N] [--unicode-words] [--news-server HOST[:PORT]]\n"
          "                [--welcome TEXT] [--stop-words TEXT] [feed-list]\n"
          "       feedscan --help | --version\n"
          "N, the documents fetched at once, is a whole number from 1 to %d.\n"
          "--unicode-words indexes and answers words of any script, folded for case\n"
          "and accents.\n"
          "The feed list and each TEXT are web addresses or files (file://... or a path\n"
          "beginning /, ./, ../ or ~/). Texts not named come from the news server named\n"
          "by --news-server, else by %s, else %s; with a local\n"
          "feed list, only from one of the first two.\n",
          kMaxJobs, kNewsServerVariable, NEWS_SERVER);
}

// The texts not named on the command line come from the news server named at
// run time, by option or variable, else from the build's.
static TextSources ChooseTextSources(const Options *options) {
  const char *runTimeServer = options->newsServer;
  const char *variable = getenv(kNewsServerVariable);
  if (runTimeServer == NULL && variable != NULL && variable[0] != '\0') runTimeServer = variable;
  return ChooseTextSources(NamedTexts{options->feedList, options->welcome, options->stopWords,
                                      runTimeServer, NEWS_SERVER});
}

static void NewsArticleFree(void *elem) {
  rssNewsArticle *article = static_cast<rssNewsArticle *>(elem);
  free(article->title);
  free(article->server);
  free(article->fullURL);
}

// Empty containers, so that queries work whatever could be fetched.
static void rssDatabaseNew(rssDatabase *db, UnicodeWords *unicodeWords) {
  db->unicodeWords = unicodeWords;
  HashSetNew(&db->stopWords, sizeof(char *), kNumStopWordsBuckets, StringHash, StringCompare,
             StringFree);
  HashSetNew(&db->indices, sizeof(rssIndexEntry), kNumIndexEntryBuckets, IndexEntryHash,
             IndexEntryCompare, IndexEntryFree);
  VectorNew(&db->previouslySeenArticles, sizeof(rssNewsArticle), NewsArticleFree, 0);
}

static void rssDatabaseDispose(rssDatabase *db) {
  HashSetDispose(&db->indices);
  VectorDispose(&db->previouslySeenArticles);
  HashSetDispose(&db->stopWords);
}

// The address of u as messages name it, scheme prefix included.
static std::string AddressOf(const url *u) {
  return (u->scheme == kSchemeHttps ? kHttpsPrefix : kHttpPrefix) + std::string(u->fullName);
}

// Fetches the hop-th address of a fetch from source and follows the redirects
// that rule names, each with a new url and connection; the connection of a
// redirect stays open until its target has been handled.
static void FetchFrom(DocumentSource *source, const char *address, RedirectRule rule, int hop,
                      const FetchClient *client) {
  url u;
  URLNewAbsolute(&u, address);
  if (client->shouldFetch == NULL || client->shouldFetch(&u, client->clientData)) {
    urlconnection urlconn;
    source->Open(hop, &u, address, &urlconn);
    if (IsFollowed(rule, urlconn.responseCode) && urlconn.newUrl != NULL && hop < kMaxRedirects) {
      std::string target = RedirectTarget(address, urlconn.newUrl);
      FetchFrom(source, target.c_str(), rule, hop + 1, client);
    } else {
      client->handleAnswer(&u, address, &urlconn, hop, client->clientData);
    }
    // What was read before the cut, or up to a part that could not be decoded,
    // has been used as a document that ends early.
    const char *cut = URLConnectionCut(&urlconn);
    if (cut != NULL) fprintf(stderr, "feedscan: %s: cut short: %s\n", AddressOf(&u).c_str(), cut);
    const char *fault = URLConnectionDecodingFault(&urlconn);
    if (fault != NULL) fprintf(stderr, "feedscan: %s: %s\n", AddressOf(&u).c_str(), fault);
    URLConnectionDispose(&urlconn);
  }
  URLDispose(&u);
}

// One fetch from address, redirects included, as one fetch of source.
static void Fetch(DocumentSource *source, const char *address, RedirectRule rule,
                  const FetchClient *client) {
  source->Begin(address);
  FetchFrom(source, address, rule, 0, client);
  source->End();
}

struct ConfigurationFetch {
  const char *firstAddress;
  ConfigurationReader reader;
  void *clientData;
};

static void ReportFailure(const std::string &address, const std::string &reason) {
  fputs(FailureLine(address, reason).c_str(), stderr);
}

// Why a configuration text failed, with a word for the user who named a file of
// theirs as if it were a web address.
static std::string ConfigurationFailure(const ConfigurationFetch *fetch, urlconnection *urlconn,
                                        bool followable, int hop) {
  std::string reason = FetchFailure(urlconn, followable, hop);
  if (NamesLocalFile(fetch->firstAddress)) reason += LocalFileHint(fetch->firstAddress);
  return reason;
}

// An error page is read as the text, and its status named on stderr, since the
// text is then hardly what was meant; a redirect that was not followed, or no
// answer at all, leaves the text out.
static void ReadConfigurationAnswer(const url *u, const char *, urlconnection *urlconn, int hop,
                                    void *fetchData) {
  ConfigurationFetch *fetch = static_cast<ConfigurationFetch *>(fetchData);
  int code = urlconn->responseCode;
  bool followable = IsFollowed(kFollowAnyRedirect, code);
  if (code == 0 || followable) {
    ReportFailure(AddressOf(u), ConfigurationFailure(fetch, urlconn, followable, hop));
    printf("Unable to fetch \"%s\".  Going on without it.\n", fetch->firstAddress);
    return;
  }
  if (code < 200 || code > 299) {
    ReportFailure(AddressOf(u), ConfigurationFailure(fetch, urlconn, false, hop));
  }
  fetch->reader(urlconn->dataStream, AddressOf(u), fetch->clientData);
}

// Hands the local file that source names to reader; a file that cannot be read
// is reported, and reader never sees it.
static void ReadLocalText(const char *source, ConfigurationReader reader, void *clientData) {
  std::string err;
  FILE *body = OpenLocalText(source, getenv("HOME"), &err);
  if (body == NULL) {
    ReportFailure(source, err);
    return;
  }
  reader(body, source, clientData);
  fclose(body);
}

// Hands the configuration text at source, an address or a local file, to
// reader; a text that cannot be fetched is reported, and reader never sees it.
// An empty source is a text not asked for.
static void FetchConfigurationText(const std::string &source, ConfigurationReader reader,
                                   void *clientData) {
  if (source.empty()) return;
  if (IsLocalSource(source.c_str())) {
    ReadLocalText(source.c_str(), reader, clientData);
    return;
  }
  ConfigurationFetch fetch = {source.c_str(), reader, clientData};
  FetchClient client = {NULL, ReadConfigurationAnswer, &fetch};
  DirectSource direct;
  Fetch(&direct, source.c_str(), kFollowAnyRedirect, &client);
}

// Each non-empty line of body, in lines of at most 4095 characters.
static void ReadLines(FILE *body, void (*handleLine)(const char *line, void *clientData),
                      void *clientData) {
  streamtokenizer st;
  STNew(&st, body, kNewLineDelimiters, true);
  char line[4096];
  while (STNextToken(&st, line, sizeof line)) handleLine(line, clientData);
  STDispose(&st);
}

static void PrintWelcomeLine(const char *line, void *) { printf("%s\n", line); }

static void PrintWelcomeLines(FILE *body, const std::string &, void *) {
  ReadLines(body, PrintWelcomeLine, NULL);
  printf("\n");
}

static void Welcome(const std::string &welcomeTextURL) {
  FetchConfigurationText(welcomeTextURL, PrintWelcomeLines, NULL);
}

// With words of any script, stop words are folded as the words are.
static void EnterStopWord(const char *line, void *database) {
  rssDatabase *db = static_cast<rssDatabase *>(database);
  char *stopWord =
      db->unicodeWords == NULL ? strdup(line) : strdup(db->unicodeWords->fold(line).c_str());
  HashSetEnter(&db->stopWords, &stopWord);
}

static void EnterStopWords(FILE *body, const std::string &, void *database) {
  ReadLines(body, EnterStopWord, database);
}

static void LoadStopWords(rssDatabase *db, const std::string &stopWordsURL) {
  FetchConfigurationText(stopWordsURL, EnterStopWords, db);
}

// The feed list as read: the feed addresses in order.
struct FeedList {
  bool read;
  std::vector<std::string> feeds;
};

// Lines of names and addresses, or OPML; a list that breaks off says why, and
// its feeds before the fault are read.
static void ReadFeeds(FILE *body, const std::string &address, void *feedList) {
  FeedList *list = static_cast<FeedList *>(feedList);
  list->read = true;
  std::vector<FeedListEntry> entries;
  std::string err;
  if (!ReadFeedList(body, &entries, &err)) ReportFailure(address, err);
  for (const FeedListEntry &entry : entries) list->feeds.push_back(entry.address);
}

static void ProcessFeeds(rssIndexer *indexer, const std::vector<std::string> *feeds) {
  for (const std::string &feed : *feeds) ProcessFeed(indexer, feed.c_str());
}

#if !TARGET_PLATFORM_SOLARIS
static void RunFetcher(Prefetcher *prefetcher) { prefetcher->RunFetcher(); }

static void IndexThenFinish(rssIndexer *indexer, const std::vector<std::string> *feeds,
                            Prefetcher *prefetcher) {
  ProcessFeeds(indexer, feeds);
  prefetcher->Finish();
}

// The tests' copy can slow the fetching threads down at every hand-over, so
// that a wrong order shows (FEEDSCAN_HAND_OVER_DELAY_US, the longest pause).
static void SetTestSeams() {
  const char *delay = NEWS_TEST_SEAMS ? getenv("FEEDSCAN_HAND_OVER_DELAY_US") : NULL;
  if (delay != NULL) Prefetcher::DelayHandOversForTesting(atoi(delay));
}

// The thread package waits for its threads only in RunAllThreads, so the
// indexing runs in a thread of its own beside the fetchers.
static void IndexFetchingAhead(rssDatabase *db, const std::vector<std::string> *feeds, int jobs) {
  SetTestSeams();
  Prefetcher prefetcher(*feeds, jobs);
  rssIndexer indexer = {db, &prefetcher};
  for (int i = 0; i < jobs; i++) {
    ThreadNew("Fetcher", AsThreadFunction(RunFetcher), 1, &prefetcher);
  }
  ThreadNew("Indexer", AsThreadFunction(IndexThenFinish), 3, &indexer, feeds, &prefetcher);
  RunAllThreads();
}
#endif

// Indexes the feeds in the order of the list; with more than one job, the
// documents are fetched ahead by that many threads, and the output is the same.
// The Solaris build has no threads and fetches one at a time.
static void IndexFeeds(rssDatabase *db, const std::vector<std::string> *feeds,
                       [[maybe_unused]] int jobs) {
#if !TARGET_PLATFORM_SOLARIS
  if (jobs > 1 && !feeds->empty()) {
    IndexFetchingAhead(db, feeds, jobs);
    return;
  }
#endif
  DirectSource direct;
  rssIndexer indexer = {db, &direct};
  ProcessFeeds(&indexer, feeds);
}

static void BuildIndices(rssDatabase *db, const std::string &feedsFileURL, int jobs) {
  FeedList list;
  list.read = false;
  FetchConfigurationText(feedsFileURL, ReadFeeds, &list);
  if (!list.read) return;
  IndexFeeds(db, &list.feeds, jobs);
  printf("\n");
}

// Any answer but 200 that is not followed is reported, and the feed skipped: the
// line the program has always printed, and what went wrong on stderr.
static void HandleFeedAnswer(const url *u, const char *, urlconnection *urlconn, int hop,
                             void *indexer) {
  int code = urlconn->responseCode;
  if (code != 200) {
    ReportFailure(AddressOf(u), FetchFailure(urlconn, IsFollowed(kFollowMovedOrFound, code), hop));
  }
  if (code == 0) {
    printf("Unable to connect to \"%s\".  Ignoring...", u->serverName);
  } else if (code == 200) {
    PullAllNewsItems(static_cast<rssIndexer *>(indexer), u, urlconn);
  } else {
    printf(
        "Connection to \"%s\" was established, but unable to retrieve \"%s\". "
        "[response code: %d, response message:\"%s\"]\n",
        u->serverName, u->fileName, code, urlconn->responseMessage);
  }
}

static void ProcessFeed(rssIndexer *indexer, const char *remoteDocumentName) {
  FetchClient client = {NULL, HandleFeedAnswer, indexer};
  Fetch(indexer->source, remoteDocumentName, kFollowMovedOrFound, &client);
}

// The feed whose items are being indexed.
struct FeedReading {
  rssIndexer *indexer;
  const url *feed;
};

// An item without a link names no article, and is skipped with a word.
static void IndexItem(const char *title, const char *link, void *feedReading) {
  FeedReading *reading = static_cast<FeedReading *>(feedReading);
  if (link[0] == '\0') {
    ReportFailure(AddressOf(reading->feed), ItemWithoutLink(title));
    return;
  }
  ParseArticle(reading->indexer, title, link);
}

// Each item of the feed is indexed at its end tag, while the feed is read; a
// feed that gives fewer items than it holds, or none, says why. A body that was
// cut or could not be decoded says so once its fetch ends, which explains the
// items it lacks better than the error where the text stops.
static void PullAllNewsItems(rssIndexer *indexer, const url *u, urlconnection *urlconn) {
  std::string reason;
  FeedReading reading = {indexer, u};
  std::vector<std::string> passedOver;
  if (!ReadFeedItems(urlconn->dataStream, urlconn->contentCharset, u, IndexItem, &reading, &reason,
                     &passedOver) &&
      URLConnectionCut(urlconn) == NULL && URLConnectionDecodingFault(urlconn) == NULL) {
    ReportFailure(AddressOf(u), reason);
  }
  for (const std::string &item : passedOver) ReportFailure(AddressOf(u), item);
}

static void NewsArticleClone(rssNewsArticle *article, const char *title, const char *server,
                             const char *fullURL) {
  article->title = strdup(title);
  article->server = strdup(server);
  article->fullURL = strdup(fullURL);
}

// The same article: same title and server, or same address; case-blind.
static int NewsArticleCompare(const void *elem1, const void *elem2) {
  const rssNewsArticle *one = static_cast<const rssNewsArticle *>(elem1);
  const rssNewsArticle *other = static_cast<const rssNewsArticle *>(elem2);
  if (StringCompare(&one->title, &other->title) == 0 &&
      StringCompare(&one->server, &other->server) == 0) {
    return 0;
  }
  return StringCompare(&one->fullURL, &other->fullURL);
}

// The item being indexed, at whichever address it has reached.
struct ArticleFetch {
  rssDatabase *db;
  const char *articleTitle;
};

// False, after saying so, when an article like this one was indexed before.
static bool ArticleIsNew(const url *u, void *fetchData) {
  ArticleFetch *fetch = static_cast<ArticleFetch *>(fetchData);
  rssNewsArticle key = {const_cast<char *>(fetch->articleTitle), u->serverName, u->fullName};
  if (VectorSearch(&fetch->db->previouslySeenArticles, &key, NewsArticleCompare, 0, false) ==
      kNotFound) {
    return true;
  }
  printf("[Ignoring \"%s\": we've seen it before.]\n", fetch->articleTitle);
  return false;
}

// An article is remembered only once it answers 200, so a failed one is tried
// again if another item names it.
static void HandleArticleAnswer(const url *u, const char *articleURL, urlconnection *urlconn,
                                int hop, void *fetchData) {
  ArticleFetch *fetch = static_cast<ArticleFetch *>(fetchData);
  rssDatabase *db = fetch->db;
  int code = urlconn->responseCode;
  if (code != 200) {
    ReportFailure(AddressOf(u), FetchFailure(urlconn, IsFollowed(kFollowMovedOrFound, code), hop));
  }
  if (code == 0) {
    printf("Unable to connect to \"%s\".  Domain name or IP address is nonexistent.\n", articleURL);
  } else if (code == 200) {
    printf("[%s] Indexing \"%s\"\n", u->serverName, fetch->articleTitle);
    rssNewsArticle article;
    NewsArticleClone(&article, fetch->articleTitle, u->serverName, u->fullName);
    VectorAppend(&db->previouslySeenArticles, &article);
    int articleID = VectorLength(&db->previouslySeenArticles) - 1;
    // Only this thread reads the body, and the scanner takes it a character at a
    // time: stdio's locking would cost more than the scanning itself.
    __fsetlocking(urlconn->dataStream, FSETLOCKING_BYCALLER);
    streamtokenizer st;
    STNew(&st, urlconn->dataStream, kTextDelimiters, false);
    bool whole =
        db->unicodeWords == NULL
            ? ScanArticle(&st, articleID, &db->indices, &db->stopWords)
            : ScanArticleWords(&st, articleID, &db->indices, &db->stopWords, db->unicodeWords);
    if (!whole) {
      ReportFailure(AddressOf(u), "more than " + std::to_string(kMaxArticleWords) +
                                      " distinct words; the rest is not indexed");
    }
    STDispose(&st);
  } else {
    printf("Unable to pull \"%s\" from \"%s\". [Response code: %d] Punting...\n",
           fetch->articleTitle, u->serverName, code);
  }
}

// Indexes one item unless an article like it was indexed before; every address
// it is redirected to is checked again.
static void ParseArticle(rssIndexer *indexer, const char *articleTitle, const char *articleURL) {
  ArticleFetch fetch = {indexer->db, articleTitle};
  FetchClient client = {ArticleIsNew, HandleArticleAnswer, &fetch};
  Fetch(indexer->source, articleURL, kFollowMovedOrFound, &client);
}

// Reads one whole line without its line feed into *line (grown as needed); false
// at the end of input.
static bool ReadQuery(char **line, size_t *capacity) {
  ssize_t length = getline(line, capacity, stdin);
  if (length < 0) return false;
  if (length > 0 && (*line)[length - 1] == '\n') (*line)[length - 1] = '\0';
  return true;
}

static void QueryIndices(rssDatabase *db) {
  char *response = NULL;
  size_t capacity = 0;
  while (true) {
    printf(
        "Please enter a single query term that might be in our set of indices "
        "[enter to quit]: ");
    fflush(stdout);
    if (!ReadQuery(&response, &capacity) || response[0] == '\0') break;
    ProcessResponse(db, response);
  }
  free(response);
}

// With words of any script, the query is looked up folded, and the answers
// show it as typed.
static void ProcessResponse(rssDatabase *db, const char *query) {
  std::string folded;
  bool wellFormed = db->unicodeWords == NULL ? WordIsWellFormed(query)
                                             : db->unicodeWords->foldOneWord(query, &folded);
  if (!wellFormed) {
    printf("That search term couldn't possibly be in our set of indices.\n\n");
    return;
  }
  const char *word = db->unicodeWords == NULL ? query : folded.c_str();
  if (HashSetLookup(&db->stopWords, &word) != NULL) {
    printf("\"%s\" is too common a word to be taken seriously.  Please be more specific.\n\n",
           query);
    return;
  }
  rssIndexEntry key;
  memset(&key, 0, sizeof key);
  key.meaningfulWord = const_cast<char *>(word);
  rssIndexEntry *matchingEntry = static_cast<rssIndexEntry *>(HashSetLookup(&db->indices, &key));
  if (matchingEntry == NULL) {
    printf("None of today's news articles contain the word \"%s\".\n\n", query);
    return;
  }
  ListTopArticles(
      matchingEntry, &db->previouslySeenArticles,
      kSolarisBuild || db->unicodeWords != NULL ? query : matchingEntry->meaningfulWord);
}

// Lists the articles that use the word most, at most kMaxArticlesListed of them,
// naming the word as shownWord; leaves the entry's list sorted by falling count.
static void ListTopArticles(rssIndexEntry *matchingEntry, vector *previouslySeenArticles,
                            const char *shownWord) {
  vector *articles = &matchingEntry->relevantArticles;
  int numArticles = VectorLength(articles);
  bool single = numArticles == 1;
  printf("Nice! We found %d article%s that include%s the word \"%s\". ", numArticles,
         single ? "" : "s", single ? "s" : "", shownWord);
  if (numArticles > kMaxArticlesListed) {
    printf("[We'll just list %d of them, though.]", kMaxArticlesListed);
    numArticles = kMaxArticlesListed;
  }
  printf("\n\n");

  VectorSort(articles, ArticleFrequencyCompare);
  for (int i = 0; i < numArticles; i++) {
    const rssRelevantArticleEntry *relevant =
        static_cast<const rssRelevantArticleEntry *>(VectorNth(articles, i));
    const rssNewsArticle *article = static_cast<const rssNewsArticle *>(
        VectorNth(previouslySeenArticles, relevant->articleIndex));
    printf("\t%2d.) \"%s\" [search term occurs %d time%s]\n", i + 1, article->title, relevant->freq,
           relevant->freq == 1 ? "" : "s");
    printf("\t%2s   \"%s\"\n", "", article->fullURL);
  }
  printf("\n");
}
