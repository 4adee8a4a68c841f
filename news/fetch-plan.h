// Every decision of feedscan's fetching, in one place and free of threads and
// sockets: the order of fetches (the configuration texts, then each feed and the
// articles of its items in document order), the redirect rules, and the
// seen-before rule for articles. The plan hands out requests to make, takes
// their answers back in any order and yields the events that the output is
// printed from, always in the order of a run that fetches one document at a time.
//
// Requests are of two sorts. The one the next event waits for is needed. Others
// may be made ahead: the texts and feeds, which the run always fetches, and an
// article's next address once no earlier article can still make it seen before
// (none of the same title, or at the same address, lacks its outcome). An
// earlier article redirected to an address fetched ahead for a later one takes
// that answer over, as the one-at-a-time run asks for it there first; the later
// one asks again if it still must.
#ifndef NEWS_FETCH_PLAN_H_
#define NEWS_FETCH_PLAN_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct PlannedHop;

enum class FetchKind { kText, kFeed, kArticle };

// An address, parsed once, with what the messages and the seen-before rule take
// from it.
struct FetchAddress {
  std::string text;      // as given
  std::string whole;     // scheme prefix and full name: what the server is asked for
  std::string server;    // the server name, without the port
  std::string fullName;  // without the scheme prefix
  std::string fileName;  // after the first '/'
  std::string foldedServer;
  std::string foldedFullName;
};

// The address text parsed as the HTTP client parses it.
FetchAddress ParseFetchAddress(const std::string &text);

struct FeedLink {
  std::string title;
  std::string link;
};

// What one request brought back: its header and, for a feed, its items.
struct FetchAnswer {
  int code = 0;  // 0: no answer
  std::string message;
  bool hasLocation = false;
  std::string location;
  std::string cut;    // why the answer was cut short, as far as read
  std::string fault;  // why the body could not be decoded, as far as read
  std::vector<FeedLink> items;
  bool itemsWhole = true;                    // the feed was read whole and held items
  std::string itemsReason;                   // why not
  std::vector<std::string> itemsPassedOver;  // lines naming the items read but passed over
};

// A request to make; its answer goes back to the plan under id.
struct FetchOrder {
  size_t id;
  FetchKind kind;
  std::string address;
};

// A line of standard error: "feedscan: <address>: <text>".
struct FetchNote {
  std::string address;
  std::string text;
};

enum class FetchEventKind {
  kText,        // a configuration text's last answer
  kFeed,        // a feed's last answer; its items' events follow, then kFeedEnd
  kFeedEnd,     // the feed's notes: why items fell short, its answers' cuts
  kSeenBefore,  // an article skipped as seen before, at last's address
  kArticle,     // an article's last answer
  kNoLink,      // an item that names no article, in the feed at last's address
};

inline constexpr size_t kNoAnswer = SIZE_MAX;

struct FetchEvent {
  FetchEventKind kind;
  size_t text = 0;  // a text's place in the list given to the plan
  std::string title;
  std::string firstAddress;
  FetchAddress last;  // of the last answer, or where the article was seen
  int code = 0;
  std::string message;
  size_t answer = kNoAnswer;     // whose connection the printer may open
  size_t redirects = 0;          // followed before the last answer
  std::vector<size_t> spent;     // the answers before it, no longer wanted
  std::vector<FetchNote> after;  // to print after the answer is handled, and its own cut
};

class FetchPlan {
 public:
  // texts: the configuration texts' addresses, in the order they are handled.
  explicit FetchPlan(const std::vector<std::string> &texts);
  ~FetchPlan();

  // The feeds, in the order of the list; called once, at the latest while the
  // last text's event is handled (until then the feeds' events wait).
  void addFeeds(const std::vector<std::string> &feeds);
  // True when the next event waits for addFeeds.
  bool waitsForFeeds() const { return !feedsAdded_ && feed_ < 0 && text_ >= texts_.size(); }

  // The request the next event waits for, unless it has been handed out: true
  // and *order; otherwise false.
  bool takeNeeded(FetchOrder *order);

  // The needed request, else one that may be made ahead: texts and feeds first,
  // then articles among the next articlesAhead of the run (0: none). False when
  // there is none now.
  bool takeAny(FetchOrder *order, size_t articlesAhead);

  // The answer to the request id, taken from takeNeeded or takeAny.
  void answer(size_t id, FetchAnswer answer);

  // The next event, in the one-at-a-time order: false while it waits for an
  // answer (or for the feeds), and once every fetch has had its events.
  bool nextEvent(FetchEvent *event);

  // True once every event has been yielded.
  bool done() const;

  // Whether the printer reads the body of an answer of this kind and code:
  // anything else need not be read.
  static bool bodyIsRead(FetchKind kind, int code);

  struct Unit;
  struct Answer;

 private:
  struct Feed;
  Unit *cursorUnit();
  void advanceCursor();
  bool followed(const Unit &unit, size_t hop) const;
  void extend(Unit *unit);
  bool claim(Unit *unit, size_t hop);
  void revoke(Unit *unit, size_t hop);
  size_t request(Unit *unit, size_t hop);
  void forget(size_t id);
  bool seen(const PlannedHop &hop) const;
  void record(const PlannedHop &hop);
  void finishEvent(const Unit &unit, size_t lastHop, FetchEvent *event);
  bool takeForUnit(Unit *unit, FetchOrder *order);
  bool takeArticleAhead(FetchOrder *order, size_t articlesAhead);
  void handOut(size_t id, FetchOrder *order);

  std::vector<std::unique_ptr<Unit>> texts_;
  std::vector<std::unique_ptr<Feed>> feeds_;
  bool feedsAdded_ = false;
  // The cursor: the unit whose events come next. Texts first (feed_ == -1),
  // then each feed (item_ == -1), its items, and its end (item_ == items).
  long feed_ = -1;
  size_t text_ = 0;
  long item_ = -1;
  size_t hop_ = 0;  // the cursor unit's hop
  std::unordered_map<size_t, std::unique_ptr<Answer>> answers_;
  // The articles' answers that are not yet spent, by the request made.
  std::unordered_multimap<std::string, size_t> articleAnswers_;
  size_t nextId_ = 0;
  // The indexed articles, as the seen-before rule compares them (letter case
  // folded): their full names, and their titles each with its server.
  std::unordered_set<std::string> recordedNames_;
  std::unordered_set<std::string> recordedTitles_;
  // The walk ahead's: what the articles it has passed may still record, or will.
  std::unordered_set<std::string> openTitles_;
  std::unordered_set<std::string> openNames_;
  std::unordered_set<std::string> comingTitles_;
  std::unordered_set<std::string> comingNames_;
};

#endif  // NEWS_FETCH_PLAN_H_
