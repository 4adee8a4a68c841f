// feedscan: fetches a welcome text, a stop-word list and a list of news feeds from
// the news desk's web server, indexes the words of every article the feeds name,
// then answers one-word queries with the articles that use the word most often.
#include <expat.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "news/word-index.h"
#include "support/hashset.h"
#include "support/platform.h"
#include "support/streamtokenizer.h"
#include "support/url.h"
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

// Redirects followed for one fetch, so that a redirect loop ends; one more fails
// that fetch.
static const int kMaxRedirects = 10;

// Everything the tool knows; its containers are released by QueryIndices.
struct rssDatabase {
  hashset stopWords;               // owned texts
  hashset indices;                 // rssIndexEntry
  vector previouslySeenArticles;   // rssNewsArticle; position = article id
};

struct rssNewsArticle {
  char *title;    // owned
  char *server;   // owned
  char *fullURL;  // owned
};

static const int kFeedFieldLength = 2048;

// The item being collected while a feed is parsed.
struct rssFeedEntry {
  char title[kFeedFieldLength];
  char url[kFeedFieldLength];
  char *activeField;  // title, url or NULL: where character data goes
};

// User data of the XML parser.
struct rssFeedState {
  rssDatabase *db;
  rssFeedEntry entry;
};

// Which redirect answers a fetch follows to their Location.
enum RedirectRule {
  kFollowAnyRedirect,   // 300 to 399: the configuration texts
  kFollowMovedOrFound,  // 301 and 302: feeds and articles
};

// What one fetch does with the addresses it meets and with its last answer.
struct FetchClient {
  // Asked before each address, the first and every redirect target, is fetched;
  // false ends the fetch there. NULL fetches every address.
  bool (*shouldFetch)(const url *u, void *clientData);
  // Given the answer that is not followed: any that is not a redirect of the
  // rule, one without a Location, and the one past the redirect limit. address
  // is the text that u was made from.
  void (*handleAnswer)(const url *u, const char *address, urlconnection *urlconn,
                       void *clientData);
  void *clientData;
};

// Reads the lines of a configuration text; clientData is the reader's own.
typedef void (*ConfigurationReader)(streamtokenizer *st, void *clientData);

static void rssDatabaseNew(rssDatabase *db);
static void rssDatabaseDispose(rssDatabase *db);
static void Welcome(const char *welcomeTextURL);
static void LoadStopWords(hashset *stopWords, const char *stopWordsURL);
static void BuildIndices(rssDatabase *db, const char *feedsFileURL);
static void QueryIndices(rssDatabase *db);
static void ProcessFeed(rssDatabase *db, const char *remoteDocumentName);
static void PullAllNewsItems(rssDatabase *db, urlconnection *urlconn);
static void XMLCALL ProcessStartTag(void *userData, const XML_Char *name, const XML_Char **);
static void XMLCALL ProcessEndTag(void *userData, const XML_Char *name);
static void XMLCALL ProcessTextData(void *userData, const XML_Char *text, int len);
static void ParseArticle(rssDatabase *db, const char *articleTitle, const char *articleURL);
static void ProcessResponse(rssDatabase *db, const char *word);
static void ListTopArticles(rssIndexEntry *matchingEntry, vector *previouslySeenArticles,
                            const char *query);

int main(int argc, char *argv[]) {
  const char *feedsFileName = argc == 1 ? kDefaultFeedsFile : argv[1];
#if !TARGET_PLATFORM_SOLARIS
  InitThreadPackage(false);
#endif
  rssDatabase db;
  rssDatabaseNew(&db);
  Welcome(kWelcomeTextFile);
  LoadStopWords(&db.stopWords, kDefaultStopWordsFile);
  BuildIndices(&db, feedsFileName);
  QueryIndices(&db);
  rssDatabaseDispose(&db);
  return 0;
}

static void NewsArticleFree(void *elem) {
  rssNewsArticle *article = static_cast<rssNewsArticle *>(elem);
  free(article->title);
  free(article->server);
  free(article->fullURL);
}

// Empty containers, so that queries work whatever could be fetched.
static void rssDatabaseNew(rssDatabase *db) {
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

static bool IsFollowed(RedirectRule rule, int responseCode) {
  if (rule == kFollowAnyRedirect) return responseCode >= 300 && responseCode <= 399;
  return responseCode == 301 || responseCode == 302;
}

// Fetches address and follows the redirects that rule names, at most
// redirectsLeft of them, each with a new url and connection; the connection of
// a redirect stays open until its target has been handled.
static void FetchFollowingRedirects(const char *address, RedirectRule rule, int redirectsLeft,
                                    const FetchClient *client) {
  url u;
  URLNewAbsolute(&u, address);
  if (client->shouldFetch == NULL || client->shouldFetch(&u, client->clientData)) {
    urlconnection urlconn;
    URLConnectionNew(&urlconn, &u);
    // Answered like any connection that failed; the reason goes to stderr.
    if (urlconn.secureFailure != NULL) {
      fprintf(stderr, "feedscan: %s%s: %s\n", kHttpsPrefix, u.fullName, urlconn.secureFailure);
    }
    if (IsFollowed(rule, urlconn.responseCode) && urlconn.newUrl != NULL && redirectsLeft > 0) {
      FetchFollowingRedirects(urlconn.newUrl, rule, redirectsLeft - 1, client);
    } else {
      client->handleAnswer(&u, address, &urlconn, client->clientData);
    }
    URLConnectionDispose(&urlconn);
  }
  URLDispose(&u);
}

static void Fetch(const char *address, RedirectRule rule, const FetchClient *client) {
  FetchFollowingRedirects(address, rule, kMaxRedirects, client);
}

struct ConfigurationFetch {
  const char *firstAddress;
  ConfigurationReader reader;
  void *clientData;
};

// An error page is read as the text; a redirect that was not followed, or no
// answer at all, leaves the text out.
static void ReadConfigurationAnswer(const url *, const char *, urlconnection *urlconn,
                                    void *fetchData) {
  ConfigurationFetch *fetch = static_cast<ConfigurationFetch *>(fetchData);
  if (urlconn->responseCode == 0 || IsFollowed(kFollowAnyRedirect, urlconn->responseCode)) {
    printf("Unable to fetch \"%s\".  Going on without it.\n", fetch->firstAddress);
    return;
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
  Fetch(address, kFollowAnyRedirect, &client);
}

static void PrintWelcomeLines(streamtokenizer *st, void *) {
  char line[4096];
  while (STNextToken(st, line, sizeof line)) printf("%s\n", line);
  printf("\n");
}

static void Welcome(const char *welcomeTextURL) {
  FetchConfigurationText(welcomeTextURL, PrintWelcomeLines, NULL);
}

static void EnterStopWords(streamtokenizer *st, void *stopWords) {
  char line[4096];
  while (STNextToken(st, line, sizeof line)) {
    char *stopWord = strdup(line);
    HashSetEnter(static_cast<hashset *>(stopWords), &stopWord);
  }
}

static void LoadStopWords(hashset *stopWords, const char *stopWordsURL) {
  FetchConfigurationText(stopWordsURL, EnterStopWords, stopWords);
}

// Each feed is named by the rest of a line after its first colon and blanks.
static void ProcessFeedList(streamtokenizer *st, void *db) {
  char remoteFileName[2048];
  while (STSkipUntil(st, ":") != EOF) {
    STSkipOver(st, ": ");
    if (STNextToken(st, remoteFileName, sizeof remoteFileName)) {
      ProcessFeed(static_cast<rssDatabase *>(db), remoteFileName);
    }
  }
  printf("\n");
}

static void BuildIndices(rssDatabase *db, const char *feedsFileURL) {
  FetchConfigurationText(feedsFileURL, ProcessFeedList, db);
}

// Any answer but 200 that is not followed is reported, and the feed skipped.
static void HandleFeedAnswer(const url *u, const char *, urlconnection *urlconn, void *db) {
  int code = urlconn->responseCode;
  if (code == 0) {
    printf("Unable to connect to \"%s\".  Ignoring...", u->serverName);
  } else if (code == 200) {
    PullAllNewsItems(static_cast<rssDatabase *>(db), urlconn);
  } else {
    printf("Connection to \"%s\" was established, but unable to retrieve \"%s\". "
           "[response code: %d, response message:\"%s\"]\n",
           u->serverName, u->fileName, code, urlconn->responseMessage);
  }
}

static void ProcessFeed(rssDatabase *db, const char *remoteDocumentName) {
  FetchClient client = {NULL, HandleFeedAnswer, db};
  Fetch(remoteDocumentName, kFollowMovedOrFound, &client);
}

// Streams the feed into the parser a line piece at a time; a feed that is not
// well-formed keeps the items that ended before its first error.
static void PullAllNewsItems(rssDatabase *db, urlconnection *urlconn) {
  rssFeedState state;
  memset(&state, 0, sizeof state);
  state.db = db;
  XML_Parser parser = XML_ParserCreate(NULL);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, ProcessStartTag, ProcessEndTag);
  XML_SetCharacterDataHandler(parser, ProcessTextData);

  streamtokenizer st;
  STNew(&st, urlconn->dataStream, "\n", false);
  char piece[2048];
  while (STNextToken(&st, piece, sizeof piece)) {
    XML_Parse(parser, piece, static_cast<int>(strlen(piece)), false);
  }
  STDispose(&st);
  XML_Parse(parser, NULL, 0, true);
  XML_ParserFree(parser);
}

static void XMLCALL ProcessStartTag(void *userData, const XML_Char *name, const XML_Char **) {
  rssFeedEntry *entry = &static_cast<rssFeedState *>(userData)->entry;
  if (strcasecmp(name, "item") == 0) {
    memset(entry, 0, sizeof *entry);
  } else if (strcasecmp(name, "title") == 0) {
    entry->activeField = entry->title;
  } else if (strcasecmp(name, "link") == 0) {
    entry->activeField = entry->url;
  }
}

static void XMLCALL ProcessEndTag(void *userData, const XML_Char *name) {
  rssFeedState *state = static_cast<rssFeedState *>(userData);
  state->entry.activeField = NULL;
  if (strcasecmp(name, "item") == 0) {
    ParseArticle(state->db, state->entry.title, state->entry.url);
  }
}

// Character data may come in pieces; they are joined, up to the field's capacity.
static void XMLCALL ProcessTextData(void *userData, const XML_Char *text, int len) {
  char *field = static_cast<rssFeedState *>(userData)->entry.activeField;
  if (field == NULL) return;
  size_t used = strlen(field);
  size_t room = kFeedFieldLength - 1 - used;
  size_t count = static_cast<size_t>(len) < room ? static_cast<size_t>(len) : room;
  memcpy(field + used, text, count);
  field[used + count] = '\0';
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
    printf("Unable to connect to \"%s\".  Domain name or IP address is nonexistent.\n",
           articleURL);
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
    ScanArticle(&st, articleID, &db->indices, &db->stopWords);
    STDispose(&st);
  } else {
    printf("Unable to pull \"%s\" from \"%s\". [Response code: %d] Punting...\n",
           fetch->articleTitle, u->serverName, code);
  }
}

// Indexes one item unless an article like it was indexed before; every address
// it is redirected to is checked again.
static void ParseArticle(rssDatabase *db, const char *articleTitle, const char *articleURL) {
  ArticleFetch fetch = {db, articleTitle};
  FetchClient client = {ArticleIsNew, HandleArticleAnswer, &fetch};
  Fetch(articleURL, kFollowMovedOrFound, &client);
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
    printf("Please enter a single query term that might be in our set of indices "
           "[enter to quit]: ");
    fflush(stdout);
    if (!ReadQuery(&response, &capacity) || response[0] == '\0') break;
    ProcessResponse(db, response);
  }
  free(response);
}

static void ProcessResponse(rssDatabase *db, const char *word) {
  if (!WordIsWellFormed(word)) {
    printf("That search term couldn't possibly be in our set of indices.\n\n");
    return;
  }
  if (HashSetLookup(&db->stopWords, &word) != NULL) {
    printf("\"%s\" is too common a word to be taken seriously.  Please be more specific.\n\n",
           word);
    return;
  }
  rssIndexEntry key;
  memset(&key, 0, sizeof key);
  key.meaningfulWord = const_cast<char *>(word);
  rssIndexEntry *matchingEntry = static_cast<rssIndexEntry *>(HashSetLookup(&db->indices, &key));
  if (matchingEntry == NULL) {
    printf("None of today's news articles contain the word \"%s\".\n\n", word);
    return;
  }
  ListTopArticles(matchingEntry, &db->previouslySeenArticles, word);
}

// Lists the articles that use the word most, at most kMaxArticlesListed of them;
// leaves the entry's list sorted by falling count.
static void ListTopArticles(rssIndexEntry *matchingEntry, vector *previouslySeenArticles,
                            const char *query) {
  vector *articles = &matchingEntry->relevantArticles;
  int numArticles = VectorLength(articles);
  bool single = numArticles == 1;
  printf("Nice! We found %d article%s that include%s the word \"%s\". ", numArticles,
         single ? "" : "s", single ? "s" : "",
         kSolarisBuild ? query : matchingEntry->meaningfulWord);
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
    printf("\t%2d.) \"%s\" [search term occurs %d time%s]\n", i + 1, article->title,
           relevant->freq, relevant->freq == 1 ? "" : "s");
    printf("\t%2s   \"%s\"\n", "", article->fullURL);
  }
  printf("\n");
}
