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
#include "news/fetch-plan.h"
#include "news/fetch-runner.h"
#include "news/unicode-words.h"
#include "news/word-index.h"
#include "support/hashset.h"
#include "support/platform.h"
#include "support/process-hygiene.h"
#include "support/streamtokenizer.h"
#include "support/urlconnection.h"
#include "support/vector.h"
#if !TARGET_PLATFORM_SOLARIS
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

static bool ParseArguments(int argc, char *argv[], const char **feedsFileName, int *jobs,
                           bool *unicodeWords, bool *help);
static void PrintUsage(FILE *out);
static void rssDatabaseNew(rssDatabase *db, UnicodeWords *unicodeWords);
static void rssDatabaseDispose(rssDatabase *db);
static void FetchAndIndex(rssDatabase *db, const char *feedsFileURL, int jobs);
static void QueryIndices(rssDatabase *db);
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
  FetchAndIndex(&db, feedsFileName, jobs);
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

// What the printing of the fetches' events works with.
struct rssPrinter {
  rssDatabase *db;
  FetchRunner *runner;
  bool feedListRead;
};

// Reads the lines of a configuration text.
typedef void (*ConfigurationReader)(streamtokenizer *st, rssPrinter *printer);

// A line of standard error about one fetched address: every such line is
// printed here.
static void PrintNote(const std::string &address, const char *text) {
  fprintf(stderr, "feedscan: %s: %s\n", address.c_str(), text);
}

static void PrintNotes(const std::vector<FetchNote> &notes) {
  for (const FetchNote &note : notes) PrintNote(note.address, note.text.c_str());
}

// What was read before the cut, or up to a part that could not be decoded, has
// been used as a document that ends early.
static void PrintCutAndFault(const FetchEvent &event, const urlconnection *urlconn) {
  const char *cut = URLConnectionCut(urlconn);
  if (cut != NULL) PrintNote(event.last.whole, (std::string("cut short: ") + cut).c_str());
  const char *fault = URLConnectionDecodingFault(urlconn);
  if (fault != NULL) PrintNote(event.last.whole, fault);
}

static void PrintWelcomeLines(streamtokenizer *st, rssPrinter *) {
  char line[4096];
  while (STNextToken(st, line, sizeof line)) printf("%s\n", line);
  printf("\n");
}

// With words of any script, stop words are folded as the words are.
static void EnterStopWords(streamtokenizer *st, rssPrinter *printer) {
  rssDatabase *db = printer->db;
  char line[4096];
  while (STNextToken(st, line, sizeof line)) {
    char *stopWord =
        db->unicodeWords == NULL ? strdup(line) : strdup(db->unicodeWords->fold(line).c_str());
    HashSetEnter(&db->stopWords, &stopWord);
  }
}

// Each feed is named by the rest of a line after its first colon and blanks.
static void ReadFeedList(streamtokenizer *st, rssPrinter *printer) {
  printer->feedListRead = true;
  std::vector<std::string> feeds;
  char remoteFileName[2048];
  while (STSkipUntil(st, ":") != EOF) {
    STSkipOver(st, ": ");
    if (STNextToken(st, remoteFileName, sizeof remoteFileName)) feeds.push_back(remoteFileName);
  }
  printer->runner->addFeeds(feeds);
}

// The configuration texts in the order they are handled, the feed list last.
static const ConfigurationReader kConfigurationReaders[] = {PrintWelcomeLines, EnterStopWords,
                                                            ReadFeedList};

// An error page is read as the text, and its status named on stderr, since the
// text is then hardly what was meant; a redirect that was not followed, or no
// answer at all, leaves the text out.
static void ReadConfigurationText(rssPrinter *printer, const FetchEvent &event) {
  urlconnection *urlconn = printer->runner->open(event);
  int code = event.code;
  if (!FetchPlan::bodyIsRead(FetchKind::kText, code)) {
    printf("Unable to fetch \"%s\".  Going on without it.\n", event.firstAddress.c_str());
  } else {
    if (code < 200 || code > 299) {
      std::string status = std::to_string(code);
      if (!event.message.empty()) status += " " + event.message;
      PrintNote(event.last.whole, status.c_str());
    }
    if (urlconn->dataStream != NULL) {
      streamtokenizer st;
      STNew(&st, urlconn->dataStream, kNewLineDelimiters, true);
      kConfigurationReaders[event.text](&st, printer);
      STDispose(&st);
    }
  }
  PrintCutAndFault(event, urlconn);
}

// Any answer but 200 that is not followed is reported, and the feed skipped;
// a 200's items come as events of their own.
static void PrintFeedAnswer(const FetchEvent &event) {
  if (event.code == 0) {
    printf("Unable to connect to \"%s\".  Ignoring...", event.last.server.c_str());
  } else if (event.code != 200) {
    printf(
        "Connection to \"%s\" was established, but unable to retrieve \"%s\". "
        "[response code: %d, response message:\"%s\"]\n",
        event.last.server.c_str(), event.last.fileName.c_str(), event.code, event.message.c_str());
  }
}

static void NewsArticleClone(rssNewsArticle *article, const char *title, const char *server,
                             const char *fullURL) {
  article->title = strdup(title);
  article->server = strdup(server);
  article->fullURL = strdup(fullURL);
}

// An article answered 200 is remembered, then its body scanned into the index;
// one that failed is not, so that it is tried again if another item names it.
static void IndexArticle(rssPrinter *printer, const FetchEvent &event) {
  rssDatabase *db = printer->db;
  urlconnection *urlconn = printer->runner->open(event);
  const char *server = event.last.server.c_str();
  const char *title = event.title.c_str();
  if (event.code == 0) {
    printf("Unable to connect to \"%s\".  Domain name or IP address is nonexistent.\n",
           event.last.text.c_str());
  } else if (event.code == 200) {
    printf("[%s] Indexing \"%s\"\n", server, title);
    rssNewsArticle article;
    NewsArticleClone(&article, title, server, event.last.fullName.c_str());
    VectorAppend(&db->previouslySeenArticles, &article);
    int articleID = VectorLength(&db->previouslySeenArticles) - 1;
    if (urlconn->dataStream != NULL) {
      // Only this thread reads the body, and the scanner takes it a character
      // at a time: stdio's locking would cost more than the scanning itself.
      __fsetlocking(urlconn->dataStream, FSETLOCKING_BYCALLER);
      streamtokenizer st;
      STNew(&st, urlconn->dataStream, kTextDelimiters, false);
      if (db->unicodeWords == NULL) {
        ScanArticle(&st, articleID, &db->indices, &db->stopWords);
      } else {
        ScanArticleWords(&st, articleID, &db->indices, &db->stopWords, db->unicodeWords);
      }
      STDispose(&st);
    }
  } else {
    printf("Unable to pull \"%s\" from \"%s\". [Response code: %d] Punting...\n", title, server,
           event.code);
  }
  PrintCutAndFault(event, urlconn);
}

// Prints one event of the fetching, in the order of one fetch at a time.
static void PrintEvent(rssPrinter *printer, const FetchEvent &event) {
  PrintNotes(event.before);
  switch (event.kind) {
    case FetchEventKind::kText:
      ReadConfigurationText(printer, event);
      break;
    case FetchEventKind::kFeed:
      PrintFeedAnswer(event);
      break;
    case FetchEventKind::kFeedEnd:
      break;
    case FetchEventKind::kSeenBefore:
      printf("[Ignoring \"%s\": we've seen it before.]\n", event.title.c_str());
      break;
    case FetchEventKind::kArticle:
      IndexArticle(printer, event);
      break;
  }
  PrintNotes(event.after);
}

static void PrintEvents(rssPrinter *printer) {
  FetchEvent event;
  while (printer->runner->next(&event)) {
    PrintEvent(printer, event);
    printer->runner->close(event);
  }
}

#if !TARGET_PLATFORM_SOLARIS
static void RunWorker(FetchRunner *runner) { runner->work(); }

// The tests' copy can slow the workers down wherever they hand work over, so
// that a wrong order shows (FEEDSCAN_HAND_OVER_DELAY_US, the longest pause).
static void SetTestSeams() {
  const char *delay = NEWS_TEST_SEAMS ? getenv("FEEDSCAN_HAND_OVER_DELAY_US") : NULL;
  if (delay != NULL) FetchRunner::delayHandOversForTesting(atoi(delay));
}
#endif

// Fetches the configuration texts, then every feed and article, printing as
// the one-at-a-time run does. With more than one job the documents are fetched
// ahead by that many workers, and the thread package waits for its threads
// only in RunAllThreads, so the printing runs in a thread of its own beside
// them. The Solaris build has no threads and fetches one at a time.
static void FetchAndIndex(rssDatabase *db, const char *feedsFileURL, int jobs) {
  NetworkFetcher fetcher;
  int workers = kSolarisBuild || jobs == 1 ? 0 : jobs;
  FetchRunner runner({kWelcomeTextFile, kDefaultStopWordsFile, feedsFileURL}, &fetcher, workers);
  rssPrinter printer = {db, &runner, false};
#if !TARGET_PLATFORM_SOLARIS
  if (workers > 0) {
    SetTestSeams();
    for (int i = 0; i < workers; i++) ThreadNew("Fetcher", AsThreadFunction(RunWorker), 1, &runner);
    ThreadNew("Printer", AsThreadFunction(PrintEvents), 1, &printer);
    RunAllThreads();
  } else {
    PrintEvents(&printer);
  }
#else
  PrintEvents(&printer);
#endif
  if (printer.feedListRead) printf("\n");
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
