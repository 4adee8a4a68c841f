// feedscan: fetches a welcome text, a stop-word list and a list of news feeds from
// the news desk's web server, indexes the words of every article the feeds name,
// then answers one-word queries with the articles that use the word most often.
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "news-build-config.h"
#include "news/document-source.h"
#include "news/feed-reader.h"
#include "news/redirect-rule.h"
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

#define NEWS_DESK "http://" NEWS_SERVER "/newsdesk/"
static const char kWelcomeTextFile[] = NEWS_DESK "welcome.txt";
static const char kDefaultStopWordsFile[] = NEWS_DESK "stop-words.txt";
static const char kDefaultFeedsFile[] = NEWS_DESK "rss-feeds.txt";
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
  // rule, one without a Location, and the one past the redirect limit. address
  // is the text that u was made from.
  void (*handleAnswer)(const url *u, const char *address, urlconnection *urlconn, void *clientData);
  void *clientData;
};

// Reads the lines of a configuration text; clientData is the reader's own.
typedef void (*ConfigurationReader)(streamtokenizer *st, void *clientData);

static bool ParseArguments(int argc, char *argv[], const char **feedsFileName, int *jobs,
                           bool *unicodeWords, bool *help);
static void PrintUsage(FILE *out);
static void rssDatabaseNew(rssDatabase *db, UnicodeWords *unicodeWords);
static void rssDatabaseDispose(rssDatabase *db);
static void Welcome(const char *welcomeTextURL);
static void LoadStopWords(rssDatabase *db, const char *stopWordsURL);
static void BuildIndices(rssDatabase *db, const char *feedsFileURL, int jobs);
static void QueryIndices(rssDatabase *db);
static void ProcessFeed(rssIndexer *indexer, const char *remoteDocumentName);
static void PullAllNewsItems(rssIndexer *indexer, const url *u, urlconnection *urlconn);
static void ParseArticle(rssIndexer *indexer, const char *articleTitle, const char *articleURL);
static void ProcessResponse(rssDatabase *db, const char *word);
static void ListTopArticles(rssIndexEntry *matchingEntry, vector *previouslySeenArticles,
                            const char *shownWord);

int main(int argc, char *argv[]) {
  guardStandardStreams("feedscan");
  const char *feedsFileName;
  int jobs;
  bool unicodeWords;
  bool help;
  if (!ParseArguments(argc, argv, &feedsFileName, &jobs, &unicodeWords, &help)) {
    PrintUsage(stderr);
    return 2;
  }
  if (help) {
    PrintUsage(stdout);
    return 0;
  }
  URLConnectionSetUserAgent("feedscan/" SUITE_VERSION);
  UnicodeWords words;
  std::string err;
  if (unicodeWords && !words.setUp(&err)) {
    fprintf(stderr, "feedscan: %s\n", err.c_str());
    return 1;
  }
#if !TARGET_PLATFORM_SOLARIS
  InitThreadPackage(false);
#endif
  rssDatabase db;
  rssDatabaseNew(&db, unicodeWords ? &words : NULL);
  Welcome(kWelcomeTextFile);
  LoadStopWords(&db, kDefaultStopWordsFile);
  BuildIndices(&db, feedsFileName, jobs);
  QueryIndices(&db);
  rssDatabaseDispose(&db);
  return 0;
}

// feedscan [--jobs N] [--unicode-words] [feed-list-address] | --help: the
// options in any order, then the first argument that does not begin with '-'
// names the feed list, and any after it are ignored. False for an unknown option
// or a bad count; --help among the options asks for the usage alone.
static bool ParseArguments(int argc, char *argv[], const char **feedsFileName, int *jobs,
                           bool *unicodeWords, bool *help) {
  *feedsFileName = kDefaultFeedsFile;
  *jobs = kDefaultJobs;
  *unicodeWords = false;
  *help = false;
  int next = 1;
  for (; next < argc && argv[next][0] == '-'; next++) {
    if (strcmp(argv[next], "--unicode-words") == 0) {
      *unicodeWords = true;
      continue;
    }
    if (strcmp(argv[next], "--help") == 0) {
      *help = true;
      continue;
    }
    if (strcmp(argv[next], "--jobs") != 0 || next + 1 >= argc) return false;
    char *end;
    long count = strtol(argv[next + 1], &end, 10);
    if (end == argv[next + 1] || *end != '\0' || count < 1 || count > kMaxJobs) return false;
    *jobs = static_cast<int>(count);
    next++;
  }
  if (next < argc) *feedsFileName = argv[next];
  return true;
}

static void PrintUsage(FILE *out) {
  fprintf(out,
          "usage: feedscan [--jobs N] [--unicode-words] [feed-list-address]\n"
          "       feedscan --help\n"
          "N, the documents fetched at once, is a whole number from 1 to %d.\n"
          "--unicode-words indexes and answers words of any script, folded for case\n"
          "and accents.\n",
          kMaxJobs);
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
    // Answered like any connection that failed; the reason goes to stderr.
    if (urlconn.secureFailure != NULL) {
      fprintf(stderr, "feedscan: %s%s: %s\n", kHttpsPrefix, u.fullName, urlconn.secureFailure);
    }
    if (IsFollowed(rule, urlconn.responseCode) && urlconn.newUrl != NULL && hop < kMaxRedirects) {
      std::string target = RedirectTarget(address, urlconn.newUrl);
      FetchFrom(source, target.c_str(), rule, hop + 1, client);
    } else {
      client->handleAnswer(&u, address, &urlconn, client->clientData);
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

// An error page is read as the text, and its status named on stderr, since the
// text is then hardly what was meant; a redirect that was not followed, or no
// answer at all, leaves the text out.
static void ReadConfigurationAnswer(const url *u, const char *, urlconnection *urlconn,
                                    void *fetchData) {
  ConfigurationFetch *fetch = static_cast<ConfigurationFetch *>(fetchData);
  int code = urlconn->responseCode;
  if (code == 0 || IsFollowed(kFollowAnyRedirect, code)) {
    printf("Unable to fetch \"%s\".  Going on without it.\n", fetch->firstAddress);
    return;
  }
  if (code < 200 || code > 299) {
    fprintf(stderr, "feedscan: %s: %d%s%s\n", AddressOf(u).c_str(), code,
            urlconn->responseMessage[0] == '\0' ? "" : " ", urlconn->responseMessage);
  }
  streamtokenizer st;
  STNew(&st, urlconn->dataStream, kNewLineDelimiters, true);
  fetch->reader(&st, fetch->clientData);
  STDispose(&st);
}

// Fetches the configuration text at address and hands its non-empty lines to
// reader; a text that cannot be fetched is reported, and reader never sees it.
static void FetchConfigurationText(const char *address, ConfigurationReader reader,
                                   void *clientData) {
  ConfigurationFetch fetch = {address, reader, clientData};
  FetchClient client = {NULL, ReadConfigurationAnswer, &fetch};
  DirectSource direct;
  Fetch(&direct, address, kFollowAnyRedirect, &client);
}

static void PrintWelcomeLines(streamtokenizer *st, void *) {
  char line[4096];
  while (STNextToken(st, line, sizeof line)) printf("%s\n", line);
  printf("\n");
}

static void Welcome(const char *welcomeTextURL) {
  FetchConfigurationText(welcomeTextURL, PrintWelcomeLines, NULL);
}

// With words of any script, stop words are folded as the words are.
static void EnterStopWords(streamtokenizer *st, void *database) {
  rssDatabase *db = static_cast<rssDatabase *>(database);
  char line[4096];
  while (STNextToken(st, line, sizeof line)) {
    char *stopWord =
        db->unicodeWords == NULL ? strdup(line) : strdup(db->unicodeWords->fold(line).c_str());
    HashSetEnter(&db->stopWords, &stopWord);
  }
}

static void LoadStopWords(rssDatabase *db, const char *stopWordsURL) {
  FetchConfigurationText(stopWordsURL, EnterStopWords, db);
}

// The feed list as read: the feed addresses in order.
struct FeedList {
  bool read;
  std::vector<std::string> feeds;
};

// Each feed is named by the rest of a line after its first colon and blanks.
static void ReadFeedList(streamtokenizer *st, void *feedList) {
  FeedList *list = static_cast<FeedList *>(feedList);
  list->read = true;
  char remoteFileName[2048];
  while (STSkipUntil(st, ":") != EOF) {
    STSkipOver(st, ": ");
    if (STNextToken(st, remoteFileName, sizeof remoteFileName)) {
      list->feeds.push_back(remoteFileName);
    }
  }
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

static void BuildIndices(rssDatabase *db, const char *feedsFileURL, int jobs) {
  FeedList list;
  list.read = false;
  FetchConfigurationText(feedsFileURL, ReadFeedList, &list);
  if (!list.read) return;
  IndexFeeds(db, &list.feeds, jobs);
  printf("\n");
}

// Any answer but 200 that is not followed is reported, and the feed skipped.
static void HandleFeedAnswer(const url *u, const char *, urlconnection *urlconn, void *indexer) {
  int code = urlconn->responseCode;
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

static void IndexItem(const char *title, const char *link, void *indexer) {
  ParseArticle(static_cast<rssIndexer *>(indexer), title, link);
}

// Each item of the feed is indexed at its end tag, while the feed is read; a
// feed that gives fewer items than it holds, or none, says why. A body that was
// cut or could not be decoded says so once its fetch ends, which explains the
// items it lacks better than the error where the text stops.
static void PullAllNewsItems(rssIndexer *indexer, const url *u, urlconnection *urlconn) {
  std::string reason;
  std::vector<std::string> passedOver;
  if (!ReadFeedItems(urlconn->dataStream, urlconn->contentCharset, u, IndexItem, indexer, &reason,
                     &passedOver) &&
      URLConnectionCut(urlconn) == NULL && URLConnectionDecodingFault(urlconn) == NULL) {
    fprintf(stderr, "feedscan: %s: %s\n", AddressOf(u).c_str(), reason.c_str());
  }
  for (const std::string &item : passedOver) {
    fprintf(stderr, "feedscan: %s: %s\n", AddressOf(u).c_str(), item.c_str());
  }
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
                                void *fetchData) {
  ArticleFetch *fetch = static_cast<ArticleFetch *>(fetchData);
  rssDatabase *db = fetch->db;
  int code = urlconn->responseCode;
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
      fprintf(stderr, "feedscan: %s: more than %d distinct words; the rest is not indexed\n",
              AddressOf(u).c_str(), kMaxArticleWords);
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
