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
#include "news/feed-list.h"
#include "news/fetch-failure.h"
#include "news/fetch-plan.h"
#include "news/fetch-runner.h"
#include "news/redirect-rule.h"
#include "news/text-sources.h"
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
static void FetchAndIndex(rssDatabase *db, const TextSources &sources, int jobs);
static void QueryIndices(rssDatabase *db);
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
  FetchAndIndex(&db, sources, options.jobs);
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

// A configuration text: where it comes from (empty: not read at all) and what
// reads it, given its body and the address it was read from.
struct ConfigurationText {
  std::string source;
  void (*reader)(FILE *body, const std::string &address, struct rssPrinter *printer);
};

// What the printing of the fetches' events works with.
struct rssPrinter {
  rssDatabase *db;
  FetchRunner *runner;
  std::vector<ConfigurationText> texts;  // in the order they are read
  std::vector<size_t> fetched;           // the places of the texts the runner fetches
  size_t nextText;                       // the first text not yet read
  bool feedListRead;
};

// A line of standard error about one fetched address or file: every such line
// is printed here.
static void PrintNote(const std::string &address, const std::string &text) {
  fputs(FailureLine(address, text).c_str(), stderr);
}

static void PrintNotes(const std::vector<FetchNote> &notes) {
  for (const FetchNote &note : notes) PrintNote(note.address, note.text);
}

// What was read before the cut, or up to a part that could not be decoded, has
// been used as a document that ends early.
static void PrintCutAndFault(const FetchEvent &event, const urlconnection *urlconn) {
  const char *cut = URLConnectionCut(urlconn);
  if (cut != NULL) PrintNote(event.last.whole, std::string("cut short: ") + cut);
  const char *fault = URLConnectionDecodingFault(urlconn);
  if (fault != NULL) PrintNote(event.last.whole, fault);
}

// Each non-empty line of body, in lines of at most 4095 characters.
static void ReadLines(FILE *body, void (*handleLine)(const char *line, rssPrinter *printer),
                      rssPrinter *printer) {
  streamtokenizer st;
  STNew(&st, body, kNewLineDelimiters, true);
  char line[4096];
  while (STNextToken(&st, line, sizeof line)) handleLine(line, printer);
  STDispose(&st);
}

static void PrintWelcomeLine(const char *line, rssPrinter *) { printf("%s\n", line); }

static void PrintWelcomeLines(FILE *body, const std::string &, rssPrinter *printer) {
  ReadLines(body, PrintWelcomeLine, printer);
  printf("\n");
}

// With words of any script, stop words are folded as the words are.
static void EnterStopWord(const char *line, rssPrinter *printer) {
  rssDatabase *db = printer->db;
  char *stopWord =
      db->unicodeWords == NULL ? strdup(line) : strdup(db->unicodeWords->fold(line).c_str());
  HashSetEnter(&db->stopWords, &stopWord);
}

static void EnterStopWords(FILE *body, const std::string &, rssPrinter *printer) {
  ReadLines(body, EnterStopWord, printer);
}

// Lines of names and addresses, or OPML; a list that breaks off says why, and
// its feeds before the fault are read.
static void ReadFeeds(FILE *body, const std::string &address, rssPrinter *printer) {
  printer->feedListRead = true;
  std::vector<FeedListEntry> entries;
  std::string err;
  if (!ReadFeedList(body, &entries, &err)) PrintNote(address, err);
  std::vector<std::string> feeds;
  for (const FeedListEntry &entry : entries) feeds.push_back(entry.address);
  printer->runner->addFeeds(feeds);
}

// Hands the local file that source names to its reader; a file that cannot be
// read is reported, and the reader never sees it.
static void ReadLocalText(rssPrinter *printer, const ConfigurationText &text) {
  std::string err;
  FILE *body = OpenLocalText(text.source.c_str(), getenv("HOME"), &err);
  if (body == NULL) {
    PrintNote(text.source, err);
    return;
  }
  text.reader(body, text.source, printer);
  fclose(body);
}

// Reads the local texts before the place until, in order.
static void ReadLocalTextsBefore(rssPrinter *printer, size_t until) {
  for (; printer->nextText < until; printer->nextText++) {
    const ConfigurationText &text = printer->texts[printer->nextText];
    if (!text.source.empty() && IsLocalSource(text.source.c_str())) ReadLocalText(printer, text);
  }
}

// An error page is read as the text, and what went wrong named on stderr, since
// the text is then hardly what was meant; a redirect that was not followed, or
// no answer at all, leaves the text out. After the last fetched text, the local
// ones after it are read, so that a local feed list is in before the feeds.
static void ReadConfigurationText(rssPrinter *printer, const FetchEvent &event) {
  size_t place = printer->fetched[event.text];
  ReadLocalTextsBefore(printer, place);
  const ConfigurationText &text = printer->texts[place];
  urlconnection *urlconn = printer->runner->open(event);
  int code = event.code;
  bool followable = IsFollowed(kFollowAnyRedirect, code);
  if (!FetchPlan::bodyIsRead(FetchKind::kText, code) || code < 200 || code > 299) {
    std::string reason = FetchFailure(urlconn, followable, static_cast<int>(event.redirects));
    if (NamesLocalFile(text.source.c_str())) reason += LocalFileHint(text.source.c_str());
    PrintNote(event.last.whole, reason);
  }
  if (!FetchPlan::bodyIsRead(FetchKind::kText, code)) {
    printf("Unable to fetch \"%s\".  Going on without it.\n", event.firstAddress.c_str());
  } else if (urlconn->dataStream != NULL) {
    text.reader(urlconn->dataStream, event.last.whole, printer);
  }
  PrintCutAndFault(event, urlconn);
  printer->nextText = place + 1;
  if (event.text + 1 == printer->fetched.size()) {
    ReadLocalTextsBefore(printer, printer->texts.size());
  }
}

// Every answer of a fetch that is not the document asked for is named on
// stderr.
static void PrintFetchFailure(rssPrinter *printer, const FetchEvent &event) {
  if (event.code == 200) return;
  urlconnection *urlconn = printer->runner->open(event);
  PrintNote(event.last.whole, FetchFailure(urlconn, IsFollowed(kFollowMovedOrFound, event.code),
                                           static_cast<int>(event.redirects)));
}

// Any answer but 200 that is not followed is reported, and the feed skipped;
// a 200's items come as events of their own.
static void PrintFeedAnswer(rssPrinter *printer, const FetchEvent &event) {
  PrintFetchFailure(printer, event);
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
// Scans an article's body into the index; false when it holds more distinct
// words than an article may bring, and the scan stopped there.
static bool ScanArticleBody(rssDatabase *db, urlconnection *urlconn, int articleID) {
  // Only this thread reads the body, and the scanner takes it a character at a
  // time: stdio's locking would cost more than the scanning itself.
  __fsetlocking(urlconn->dataStream, FSETLOCKING_BYCALLER);
  streamtokenizer st;
  STNew(&st, urlconn->dataStream, kTextDelimiters, false);
  bool whole = db->unicodeWords == NULL ? ScanArticle(&st, articleID, &db->indices, &db->stopWords)
                                        : ScanArticleWords(&st, articleID, &db->indices,
                                                           &db->stopWords, db->unicodeWords);
  STDispose(&st);
  return whole;
}

static void IndexArticle(rssPrinter *printer, const FetchEvent &event) {
  rssDatabase *db = printer->db;
  PrintFetchFailure(printer, event);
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
    if (urlconn->dataStream != NULL && !ScanArticleBody(db, urlconn, articleID)) {
      PrintNote(event.last.whole, "more than " + std::to_string(kMaxArticleWords) +
                                      " distinct words; the rest is not indexed");
      // The scan stopped before any later cut or fault, as one fetch at a time
      // stops reading there; a body held ahead was read further, to no use.
      return;
    }
  } else {
    printf("Unable to pull \"%s\" from \"%s\". [Response code: %d] Punting...\n", title, server,
           event.code);
  }
  PrintCutAndFault(event, urlconn);
}

// Prints one event of the fetching, in the order of one fetch at a time.
static void PrintEvent(rssPrinter *printer, const FetchEvent &event) {
  switch (event.kind) {
    case FetchEventKind::kText:
      ReadConfigurationText(printer, event);
      break;
    case FetchEventKind::kFeed:
      PrintFeedAnswer(printer, event);
      break;
    case FetchEventKind::kFeedEnd:
      break;
    case FetchEventKind::kSeenBefore:
      printf("[Ignoring \"%s\": we've seen it before.]\n", event.title.c_str());
      break;
    case FetchEventKind::kArticle:
      IndexArticle(printer, event);
      break;
    case FetchEventKind::kNoLink:
      PrintNote(event.last.whole, ItemWithoutLink(event.title.c_str()));
      break;
  }
  PrintNotes(event.after);
}

static void PrintEvents(rssPrinter *printer) {
  // With no text to fetch, the local ones, the feed list among them, come first.
  if (printer->fetched.empty()) ReadLocalTextsBefore(printer, printer->texts.size());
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

// Reads the configuration texts, then fetches every feed and article, printing
// as the one-at-a-time run does. With more than one job the documents are
// fetched ahead by that many workers, and the thread package waits for its
// threads only in RunAllThreads, so the printing runs in a thread of its own
// beside them. The Solaris build has no threads and fetches one at a time.
static void FetchAndIndex(rssDatabase *db, const TextSources &sources, int jobs) {
  std::vector<ConfigurationText> texts = {{sources.welcome, PrintWelcomeLines},
                                          {sources.stopWords, EnterStopWords},
                                          {sources.feedList, ReadFeeds}};
  std::vector<std::string> addresses;
  std::vector<size_t> fetched;
  for (size_t place = 0; place < texts.size(); place++) {
    const std::string &source = texts[place].source;
    if (source.empty() || IsLocalSource(source.c_str())) continue;
    addresses.push_back(source);
    fetched.push_back(place);
  }
  NetworkFetcher fetcher;
  int workers = kSolarisBuild || jobs == 1 ? 0 : jobs;
  FetchRunner runner(addresses, &fetcher, workers);
  rssPrinter printer = {db, &runner, texts, fetched, 0, false};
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
