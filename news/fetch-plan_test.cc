/*
 * Checks FetchPlan against LiteralRun, which fetches one document at a time, follows each redirect
 * by recursion and scans the indexed articles one by one. RunPlan drives the plan with a fake
 * fetcher that takes requests while it may and answers pending ones in random order. Both runs
 * record each event as a line and each request made. For desks that InventDesk draws from seeds,
 * the event lines must be equal, and the plan's requests may exceed the literal ones only by other
 * spellings of an address. Further tests check the one-at-a-time order, fetching ahead across
 * feeds, and the cost of 100000 articles.
 */
#include "news/fetch-plan.h"

#include <strings.h>

#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "news/redirect-rule.h"

namespace {

// What the desk answers to one request.
struct DeskAnswer {
  // Desk::ask gives this default to any request the desk does not name.
  int code = 404;
  std::string message = "Not Found";
  bool hasLocation = false;
  std::string location;
  std::string cut;
  std::vector<FeedLink> items;
  bool itemsWhole = true;
  std::string itemsReason;
};

struct Desk {
  std::vector<std::string> texts;             // the last is the feed list
  std::vector<std::string> feeds;             // what the feed list names
  std::map<std::string, DeskAnswer> answers;  // by the request made

  FetchAnswer ask(const std::string &address) const {
    auto it = answers.find(ParseFetchAddress(address).whole);
    DeskAnswer desk = it == answers.end() ? DeskAnswer() : it->second;
    FetchAnswer answer;
    answer.code = desk.code;
    answer.message = desk.message;
    answer.hasLocation = desk.hasLocation;
    answer.location = desk.location;
    answer.cut = desk.cut;
    answer.items = desk.items;
    answer.itemsWhole = desk.itemsWhole;
    answer.itemsReason = desk.itemsReason;
    return answer;
  }
};

// Each note becomes " {address: text}", so comparing lines also compares which notes there are and
// their order.
std::string Notes(const std::vector<FetchNote> &notes) {
  std::string text;
  for (const FetchNote &note : notes) text += " {" + note.address + ": " + note.text + "}";
  return text;
}

// An event as a line, with the request whose answer it hands over.
std::string Line(const FetchEvent &event, const std::string &answered) {
  // Indexed by the enum's value, so this order must follow FetchEventKind's declaration.
  static const char *kinds[] = {"text", "feed", "feed-end", "seen", "article", "no-link"};
  // The line holds every event field the plan fills, plus the request whose answer the event hands
  // over. Equal lines therefore mean equal events.
  return std::string(kinds[static_cast<int>(event.kind)]) + " " + std::to_string(event.text) +
         " [" + event.title + "] " + event.firstAddress + " -> " + event.last.text + " (" +
         event.last.whole + ") " + std::to_string(event.redirects) + " " +
         std::to_string(event.code) + " " + event.message + " <" + answered + ">" + " |" +
         Notes(event.after);
}

struct Transcript {
  std::vector<std::string> events;
  std::vector<std::string> requests;
};

// The one-at-a-time run, literally: each fetch follows its redirects on the
// spot, and each article is looked for among the indexed ones, one by one.
class LiteralRun {
 public:
  explicit LiteralRun(const Desk &desk) : desk_(desk) {}

  // The feeds are processed only after the last text, and only when its last code is one whose
  // body is read. RunPlan likewise gives addFeeds an empty list in the other case.
  Transcript run() {
    for (size_t i = 0; i < desk_.texts.size(); i++) {
      FetchEvent event;
      event.kind = FetchEventKind::kText;
      event.text = i;
      std::string answered;
      FetchAnswer last = fetch(FetchKind::kText, "", desk_.texts[i], 0, &event, &answered);
      out_.events.push_back(Line(event, answered));
      if (i + 1 == desk_.texts.size() && FetchPlan::bodyIsRead(FetchKind::kText, last.code)) {
        for (const std::string &feed : desk_.feeds) processFeed(feed);
      }
    }
    return out_;
  }

 private:
  struct Seen {
    std::string title, server, fullName;
  };

  // Notes of the feed's redirect hops, gathered in event.after, move to the feed-end event. They
  // follow its own items-short and cut notes, as the plan appends the feed's hop notes to endNotes
  // after those.
  void processFeed(const std::string &address) {
    FetchEvent event;
    event.kind = FetchEventKind::kFeed;
    std::string answered;
    FetchAnswer last = fetch(FetchKind::kFeed, "", address, 0, &event, &answered);
    std::vector<FetchNote> after = event.after;
    event.after.clear();
    out_.events.push_back(Line(event, answered));
    // Items count only when the feed's last answer is 200.
    if (last.code == 200) {
      for (const FeedLink &item : last.items) {
        if (!item.link.empty()) {
          parseArticle(item.title, item.link);
          continue;
        }
        FetchEvent skipped;
        skipped.kind = FetchEventKind::kNoLink;
        skipped.title = item.title;
        skipped.last = event.last;
        out_.events.push_back(Line(skipped, ""));
      }
    }
    FetchEvent end;
    end.kind = FetchEventKind::kFeedEnd;
    end.last = event.last;
    const std::string &whole = event.last.whole;
    // A feed cut short gets the cut note instead of the items-short one.
    if (last.code == 200 && !last.itemsWhole && last.cut.empty()) {
      end.after.push_back(FetchNote{whole, last.itemsReason});
    }
    if (!last.cut.empty()) end.after.push_back(FetchNote{whole, "cut short: " + last.cut});
    end.after.insert(end.after.end(), after.begin(), after.end());
    out_.events.push_back(Line(end, ""));
  }

  void parseArticle(const std::string &title, const std::string &link) {
    FetchEvent event;
    event.kind = FetchEventKind::kArticle;
    std::string answered;
    FetchAnswer last = fetch(FetchKind::kArticle, title, link, 0, &event, &answered);
    out_.events.push_back(Line(event, answered));
    // Only an article that was not seen before and answered 200 is indexed, under its last
    // address's server and full name.
    if (event.kind == FetchEventKind::kArticle && last.code == 200) {
      seen_.push_back(Seen{title, event.last.server, event.last.fullName});
    }
  }

  // An article counts as seen if an indexed one has the same title on the same server, or the same
  // full name, compared without letter case. So "Tide" and "tide" on h match.
  bool isSeen(const std::string &title, const FetchAddress &address) const {
    for (const Seen &article : seen_) {
      if (strcasecmp(article.title.c_str(), title.c_str()) == 0 &&
          strcasecmp(article.server.c_str(), address.server.c_str()) == 0) {
        return true;
      }
      if (strcasecmp(article.fullName.c_str(), address.fullName.c_str()) == 0) return true;
    }
    return false;
  }

  // Each hop is a recursive call. The seen-before check runs before every request, redirect
  // targets included, so an article redirected to an indexed address stops there with redirects
  // equal to hop.
  FetchAnswer fetch(FetchKind kind, const std::string &title, const std::string &address, int hop,
                    FetchEvent *event, std::string *answered) {
    FetchAddress parsed = ParseFetchAddress(address);
    if (hop == 0) {
      event->title = title;
      event->firstAddress = address;
    }
    if (kind == FetchKind::kArticle && isSeen(title, parsed)) {
      event->kind = FetchEventKind::kSeenBefore;
      event->last = parsed;
      event->redirects = static_cast<size_t>(hop);
      return FetchAnswer();
    }
    FetchAnswer answer = desk_.ask(address);
    // The request is recorded only once it is actually made, after the seen check.
    out_.requests.push_back(parsed.whole);
    RedirectRule rule = kind == FetchKind::kText ? kFollowAnyRedirect : kFollowMovedOrFound;
    FetchAnswer last;
    // Texts follow any redirect and the others only kFollowMovedOrFound's codes. A hop at
    // kMaxRedirects or beyond ends the fetch with its own answer.
    if (IsFollowed(rule, answer.code) && answer.hasLocation && hop < kMaxRedirects) {
      last = fetch(kind, title, RedirectTarget(address.c_str(), answer.location.c_str()), hop + 1,
                   event, answered);
    } else {
      event->last = parsed;
      event->code = answer.code;
      event->redirects = static_cast<size_t>(hop);
      event->message = answer.message;
      *answered = parsed.whole;
      return answer;
    }
    // Added after the recursion returns, so a later hop's cut note precedes an earlier hop's. The
    // plan's finishEvent walks the hops backwards to match.
    if (!answer.cut.empty())
      event->after.push_back(FetchNote{parsed.whole, "cut short: " + answer.cut});
    return last;
  }

  const Desk &desk_;
  Transcript out_;
  std::vector<Seen> seen_;
};

// The plan with a fake fetcher that takes requests as the plan allows and
// answers them in a random order.
Transcript RunPlan(const Desk &desk, std::mt19937 *random, size_t articlesAhead, size_t inFlight) {
  Transcript out;
  FetchPlan plan(desk.texts);
  std::vector<FetchOrder> pending;
  std::map<size_t, std::string> requestOf;
  // The step cap turns a plan that never finishes into a failure instead of a hang.
  for (int steps = 0; steps < 100000; steps++) {
    FetchEvent event;
    // Every event that is ready is taken before any request is made or answered.
    if (plan.nextEvent(&event)) {
      // Feed-end events hand over no answer.
      std::string answered = event.answer == kNoAnswer || event.kind == FetchEventKind::kFeedEnd
                                 ? ""
                                 : requestOf.at(event.answer);
      out.events.push_back(Line(event, answered));
      // addFeeds is called while the last text's event is handled, the latest the plan allows. An
      // empty list still lets the plan reach done.
      if (event.kind == FetchEventKind::kText && event.text + 1 == desk.texts.size()) {
        plan.addFeeds(FetchPlan::bodyIsRead(FetchKind::kText, event.code)
                          ? desk.feeds
                          : std::vector<std::string>());
      }
      continue;
    }
    if (plan.done()) return out;
    FetchOrder order;
    // Below the in-flight limit, a take is tried about two times in three, so takes and answers
    // interleave by chance.
    bool take = pending.size() < inFlight && (*random)() % 3 != 0;
    if (take && plan.takeAny(&order, articlesAhead)) {
      pending.push_back(order);
      requestOf[order.id] = ParseFetchAddress(order.address).whole;
      out.requests.push_back(requestOf[order.id]);
      continue;
    }
    // With nothing in flight, the next event must wait for a request not yet handed out; otherwise
    // the plan is stuck.
    if (pending.empty()) {
      if (!plan.takeNeeded(&order)) {
        ADD_FAILURE() << "the plan waits for nothing";
        return out;
      }
      pending.push_back(order);
      requestOf[order.id] = ParseFetchAddress(order.address).whole;
      out.requests.push_back(requestOf[order.id]);
      continue;
    }
    // A random pending request is answered, so answers come back out of order.
    size_t at = (*random)() % pending.size();
    FetchOrder answered = pending[at];
    pending.erase(pending.begin() + static_cast<long>(at));
    plan.answer(answered.id, desk.ask(answered.address));
  }
  ADD_FAILURE() << "the plan never ends";
  return out;
}

// A desk of a few feeds whose items draw on a small pool of articles, so that
// titles and addresses repeat, spelled in other letter cases and schemes, with
// redirects (followed or not, relative, in chains and loops) and failures.
Desk InventDesk(std::mt19937 *random) {
  auto pick = [random](size_t n) { return static_cast<size_t>((*random)() % n); };
  Desk desk;
  // Only the last text, the feed list, decides whether there are feeds.
  desk.texts = {"h/welcome.txt", "h/feeds.txt"};
  desk.answers[ParseFetchAddress("h/welcome.txt").whole].code = 200;
  DeskAnswer &list = desk.answers[ParseFetchAddress("h/feeds.txt").whole];
  // One desk in eight has a list answering 302 without a Location.
  list.code = pick(8) == 0 ? 302 : 200;
  list.hasLocation = false;
  std::vector<std::string> pool;
  // Three to ten articles.
  size_t articles = 3 + pick(8);
  for (size_t n = 0; n < articles; n++) {
    std::string path = "/a" + std::to_string(n) + ".html";
    std::string host = pick(2) == 0 ? "h" : "k";
    pool.push_back(host + path);
    DeskAnswer answer;
    // Cases 0 to 9: 0 gives 404; 1 and 2 give 301 or 302; 3 gives 307 to h/a0.html; 4 gives no
    // answer; 5 to 9 give 200, now and then cut short.
    switch (pick(10)) {
      case 0:
        answer.code = 404;
        break;
      case 1:
      case 2: {
        answer.code = pick(2) == 0 ? 301 : 302;
        answer.hasLocation = pick(6) != 0;
        // to is at most n, so targets point at an earlier article or at itself, which makes chains
        // and loops. The "/aN.html" form is relative and resolves against the redirecting address.
        size_t to = pick(n + 1);
        answer.location = pick(3) == 0 ? "/a" + std::to_string(to) + ".html" : "http://" + pool[to];
        break;
      }
      case 3:
        // A 307 with a target, so the redirect rule, not the presence of a Location, decides
        // whether it is followed.
        answer.code = 307;
        answer.hasLocation = true;
        answer.location = "http://h/a0.html";
        break;
      case 4:
        answer.code = 0;
        answer.message = "";
        break;
      default:
        answer.code = 200;
        answer.message = "OK";
        if (pick(8) == 0) answer.cut = "body longer than 10 bytes";
    }
    desk.answers["http://" + host + path] = answer;
    // The same article in other spellings: some answer, some do not.
    DeskAnswer other = answer;
    if (pick(2) == 0) other.code = 200;
    desk.answers["http://" + host + "/A" + std::to_string(n) + ".html"] = other;
    DeskAnswer secure;
    secure.code = pick(3) == 0 ? 200 : 0;
    desk.answers["https://" + host + path] = secure;
  }
  // "Tide" and "tide" differ only in letter case, so the seen-before rule treats them as one
  // title.
  const char *titles[] = {"Tide", "tide", "Gale", "Ferry", "Kelp", "Quay", "Comet"};
  size_t feeds = 1 + pick(4);
  for (size_t k = 0; k < feeds; k++) {
    std::string address = "h/f" + std::to_string(k) + ".xml";
    desk.feeds.push_back(address);
    DeskAnswer &feed = desk.answers[ParseFetchAddress(address).whole];
    // Case 0 gives no answer. Case 1 gives, after the first feed, a 302 to an earlier feed, since
    // pick(k) is below k. Case 2 keeps the default 404. The rest answer 200 with items.
    size_t kind = pick(8);
    if (kind == 0) {
      feed.code = 0;
      continue;
    }
    if (kind == 1 && k > 0) {
      feed.code = 302;
      feed.hasLocation = true;
      feed.location = "/f" + std::to_string(pick(k)) + ".xml";
      continue;
    }
    if (kind == 2) continue;  // 404
    feed.code = 200;
    // Zero to nine items.
    size_t items = pick(10);
    for (size_t i = 0; i < items; i++) {
      std::string link = pool[pick(pool.size())];
      size_t slash = link.find('/');
      switch (pick(7)) {
        case 6:
          link = "";
          break;
        case 0:
          link = "HTTPS://" + link;
          break;
        case 1:
          link = link.substr(0, slash) + "/A" + link.substr(slash + 2);
          break;
        case 2:
          link = "http://" + link;
          break;
        default:
          break;
      }
      feed.items.push_back(FeedLink{titles[pick(7)], link});
    }
    // One feed in five holds items but was not read whole.
    if (pick(5) == 0) {
      feed.itemsWhole = false;
      feed.itemsReason = "XML error at line 3, column 1: mismatched tag";
    }
  }
  return desk;
}

// Every request of the plan's run that the literal run does not make is one of
// the same article's address spelled otherwise, which an earlier article was
// redirected to after it had been fetched ahead.
void ExpectSameRequests(const Transcript &literal, const Transcript &planned, int seed) {
  // As multisets: each literal request must be made by the plan at least as many times.
  std::multiset<std::string> expected(literal.requests.begin(), literal.requests.end());
  std::multiset<std::string> made(planned.requests.begin(), planned.requests.end());
  for (const std::string &request : expected) {
    auto it = made.find(request);
    ASSERT_NE(it, made.end()) << "seed " << seed << ": never asked for " << request;
    made.erase(it);
  }
  // Any extra request must share its folded full name with a literal request while differing in
  // its whole request.
  for (const std::string &extra : made) {
    FetchAddress address = ParseFetchAddress(extra);
    bool otherSpelling = false;
    for (const std::string &request : expected) {
      FetchAddress asked = ParseFetchAddress(request);
      if (asked.foldedFullName == address.foldedFullName && asked.whole != address.whole) {
        otherSpelling = true;
      }
    }
    EXPECT_TRUE(otherSpelling) << "seed " << seed << ": asked for " << extra << " once more";
  }
}

TEST(FetchPlanTest, YieldsTheOneAtATimeEventsWhateverTheOrderOfAnswers) {
  // Each seed draws its desk, then 0 to 11 articles ahead and 1 to 16 requests in flight.
  for (int seed = 1; seed <= 3000; seed++) {
    std::mt19937 random(static_cast<unsigned>(seed));
    Desk desk = InventDesk(&random);
    Transcript literal = LiteralRun(desk).run();
    size_t ahead = random() % 12;
    size_t inFlight = 1 + random() % 16;
    Transcript planned = RunPlan(desk, &random, ahead, inFlight);
    ASSERT_EQ(literal.events, planned.events) << "seed " << seed;
    ExpectSameRequests(literal, planned, seed);
    // An ASSERT in ExpectSameRequests returns only from that function, so the loop is stopped
    // here.
    if (HasFatalFailure()) return;
  }
}

// One fetch at a time, the plan asks for exactly what the literal run asks for,
// in the same order.
TEST(FetchPlanTest, OneAtATimeAsksInTheLiteralOrder) {
  for (int seed = 1; seed <= 300; seed++) {
    std::mt19937 random(static_cast<unsigned>(seed));
    Desk desk = InventDesk(&random);
    Transcript literal = LiteralRun(desk).run();
    // No articles ahead and one request in flight, so the plan's requests must equal the literal
    // ones, order included.
    Transcript planned = RunPlan(desk, &random, 0, 1);
    ASSERT_EQ(literal.events, planned.events) << "seed " << seed;
    ASSERT_EQ(literal.requests, planned.requests) << "seed " << seed;
  }
}

TEST(FetchPlanTest, FetchesAheadAcrossFeedsWhenNothingEarlierCanChangeTheOutcome) {
  Desk desk;
  desk.texts = {"h/list.txt"};
  desk.answers["http://h/list.txt"].code = 200;
  desk.feeds = {"h/f0.xml", "h/f1.xml"};
  for (const char *feed : {"http://h/f0.xml", "http://h/f1.xml"}) desk.answers[feed].code = 200;
  desk.answers["http://h/f0.xml"].items = {{"One", "h/1"}, {"Two", "h/2"}};
  // "one" on k equals "One" only once letter case is folded, and "H/2" folds to "h/2".
  desk.answers["http://h/f1.xml"].items = {{"one", "k/3"}, {"Four", "H/2"}, {"Five", "h/5"}};
  FetchPlan plan(desk.texts);
  FetchEvent event;
  FetchOrder order;
  // This nextEvent call creates the text's request, which takeNeeded then hands out.
  ASSERT_FALSE(plan.nextEvent(&event));
  ASSERT_TRUE(plan.takeNeeded(&order));
  plan.answer(order.id, desk.ask(order.address));
  ASSERT_TRUE(plan.nextEvent(&event));
  plan.addFeeds(desk.feeds);
  std::vector<std::string> asked;
  // Ten ahead covers all five items of both feeds.
  while (plan.takeAny(&order, 10)) {
    asked.push_back(order.address);
    // Only the feeds answer; the articles asked for stay in flight.
    if (order.kind == FetchKind::kFeed) plan.answer(order.id, desk.ask(order.address));
  }
  // "one" on k waits for "One", whose server is not known until it answers;
  // "H/2" waits for "h/2"; "h/5" has nothing before it that could name it.
  EXPECT_EQ(asked, (std::vector<std::string>{"h/f0.xml", "h/f1.xml", "h/1", "h/2", "h/5"}));
}

// The seen-before rule costs a lookup per article, not a walk of all so far.
TEST(FetchPlanTest, AddsManyDistinctArticlesQuickly) {
  const size_t kArticles = 100000;
  Desk desk;
  desk.texts = {"h/list.txt"};
  desk.feeds = {"h/big.xml"};
  FetchAnswer feed;
  feed.code = 200;
  // Distinct titles and addresses, so no article is seen before and each one is indexed.
  for (size_t i = 0; i < kArticles; i++) {
    feed.items.push_back(FeedLink{"Story " + std::to_string(i), "h/s" + std::to_string(i)});
  }
  FetchAnswer article;
  article.code = 200;
  std::clock_t start = std::clock();
  FetchPlan plan(desk.texts);
  // The feeds are added before any event, which the plan allows.
  plan.addFeeds(desk.feeds);
  FetchEvent event;
  FetchOrder order;
  size_t indexed = 0;
  for (;;) {
    if (plan.nextEvent(&event)) {
      if (event.kind == FetchEventKind::kArticle) indexed++;
      continue;
    }
    // Sixteen articles ahead, so requests are taken as the walk ahead allows, not only the needed
    // one.
    if (plan.done() || !plan.takeAny(&order, 16)) break;
    if (order.kind == FetchKind::kFeed) {
      plan.answer(order.id, feed);
    } else {
      FetchAnswer answer = article;
      if (order.kind == FetchKind::kText) answer.code = 200;
      plan.answer(order.id, answer);
    }
  }
  // std::clock measures the processor time used, not the wall time.
  double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_TRUE(plan.done());
  EXPECT_EQ(indexed, kArticles);
  // A sanitizer's checks cost more than the lookups they watch.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(seconds, 1.0);
#else
  (void)seconds;
#endif
}

}  // namespace
