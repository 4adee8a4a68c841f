#include "news/fetch-plan.h"

#include <ctype.h>

#include <utility>

#include "news/redirect-rule.h"
#include "support/url.h"

namespace {

// Letter case folded as the seen-before rule folds it (the program never
// changes its locale).
std::string Folded(const std::string &text) {
  std::string folded(text);
  for (char &c : folded) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return folded;
}

std::string TitleOnServer(const std::string &foldedTitle, const std::string &foldedServer) {
  return foldedTitle + '\0' + foldedServer;
}

}  // namespace

FetchAddress ParseFetchAddress(const std::string &text) {
  url u;
  URLNewAbsolute(&u, text.c_str());
  FetchAddress address;
  address.text = text;
  address.server = u.serverName;
  address.fullName = u.fullName;
  address.fileName = u.fileName;
  address.whole = (u.scheme == kSchemeHttps ? kHttpsPrefix : kHttpPrefix) + address.fullName;
  address.foldedServer = Folded(address.server);
  address.foldedFullName = Folded(address.fullName);
  URLDispose(&u);
  return address;
}

struct PlannedHop {
  FetchAddress address;
  std::string titleOnServer;  // an article's folded title and server, as recorded
  size_t answer = kNoAnswer;
};

namespace {

PlannedHop NewHop(const std::string &address, const std::string &foldedTitle) {
  PlannedHop hop;
  hop.address = ParseFetchAddress(address);
  hop.titleOnServer = TitleOnServer(foldedTitle, hop.address.foldedServer);
  return hop;
}

}  // namespace

// One fetch of the one-at-a-time run: a text, a feed or an article, from its
// first address through the redirects it follows.
struct FetchPlan::Unit {
  FetchKind kind;
  std::string title;  // an article's
  std::string foldedTitle;
  long feed = -1;       // a feed's place in the list, or the feed of an article
  long item = -1;       // an article's place among its feed's items
  bool noLink = false;  // an item that names no article; hops[0] is its feed's
  std::vector<PlannedHop> hops;
};

// One request made, and what is known of its answer.
struct FetchPlan::Answer {
  FetchKind kind;
  std::string request;
  Unit *owner;  // the unit whose hop it is; NULL while none has it
  size_t hop;
  bool handedOut = false;
  bool in = false;
  FetchAnswer head;
};

struct FetchPlan::Feed {
  std::unique_ptr<Unit> unit;
  bool itemsKnown = false;
  std::vector<std::unique_ptr<Unit>> items;
  std::vector<FetchNote> endNotes;
};

namespace {

std::unique_ptr<FetchPlan::Unit> NewUnit(FetchKind kind, const std::string &address,
                                         const std::string &title) {
  std::unique_ptr<FetchPlan::Unit> unit(new FetchPlan::Unit);
  unit->kind = kind;
  unit->title = title;
  unit->foldedTitle = Folded(title);
  unit->hops.push_back(NewHop(address, unit->foldedTitle));
  return unit;
}

}  // namespace

FetchPlan::FetchPlan(const std::vector<std::string> &texts) {
  for (const std::string &text : texts) texts_.push_back(NewUnit(FetchKind::kText, text, ""));
}

FetchPlan::~FetchPlan() = default;

void FetchPlan::addFeeds(const std::vector<std::string> &feeds) {
  feedsAdded_ = true;
  for (const std::string &address : feeds) {
    std::unique_ptr<Feed> feed(new Feed);
    feed->unit = NewUnit(FetchKind::kFeed, address, "");
    feed->unit->feed = static_cast<long>(feeds_.size());
    feeds_.push_back(std::move(feed));
  }
}

bool FetchPlan::bodyIsRead(FetchKind kind, int code) {
  if (kind == FetchKind::kText) return code != 0 && !IsFollowed(kFollowAnyRedirect, code);
  return code == 200;
}

bool FetchPlan::done() const { return feedsAdded_ && feed_ >= static_cast<long>(feeds_.size()); }

// NULL at a feed's end, and where the cursor waits for the feeds or is done.
FetchPlan::Unit *FetchPlan::cursorUnit() {
  if (feed_ < 0) return text_ < texts_.size() ? texts_[text_].get() : NULL;
  if (feed_ >= static_cast<long>(feeds_.size())) return NULL;
  Feed *feed = feeds_[feed_].get();
  if (item_ < 0) return feed->unit.get();
  if (item_ < static_cast<long>(feed->items.size())) return feed->items[item_].get();
  return NULL;
}

void FetchPlan::advanceCursor() {
  hop_ = 0;
  if (feed_ < 0) {
    text_++;
  } else {
    item_++;
  }
}

// Whether the answer at hop, which is in, is followed to its Location.
bool FetchPlan::followed(const Unit &unit, size_t hop) const {
  const Answer &answer = *answers_.at(unit.hops[hop].answer);
  RedirectRule rule = unit.kind == FetchKind::kText ? kFollowAnyRedirect : kFollowMovedOrFound;
  return IsFollowed(rule, answer.head.code) && answer.head.hasLocation &&
         hop < static_cast<size_t>(kMaxRedirects);
}

// Goes on from the unit's last answer once it is in: to the redirect's target,
// or, for a feed, to its items.
void FetchPlan::extend(Unit *unit) {
  size_t last = unit->hops.size() - 1;
  size_t id = unit->hops[last].answer;
  if (id == kNoAnswer || !answers_.at(id)->in) return;
  Answer &answer = *answers_.at(id);
  if (followed(*unit, last)) {
    std::string target =
        RedirectTarget(unit->hops[last].address.text.c_str(), answer.head.location.c_str());
    unit->hops.push_back(NewHop(target, unit->foldedTitle));
    return;
  }
  if (unit->kind != FetchKind::kFeed) return;
  Feed *feed = feeds_[unit->feed].get();
  if (feed->itemsKnown) return;
  feed->itemsKnown = true;
  if (answer.head.code != 200) return;
  for (const FeedLink &item : answer.head.items) {
    bool noLink = item.link.empty();
    const std::string &address = noLink ? unit->hops[last].address.text : item.link;
    feed->items.push_back(NewUnit(FetchKind::kArticle, address, item.title));
    feed->items.back()->noLink = noLink;
    feed->items.back()->feed = unit->feed;
    feed->items.back()->item = static_cast<long>(feed->items.size()) - 1;
  }
  answer.head.items.clear();
}

// Gives the unit at hop an article answer already asked for under the same
// request: one no unit has, or one fetched ahead for a later unit, which then
// asks again. False when there is none.
bool FetchPlan::claim(Unit *unit, size_t hop) {
  auto range = articleAnswers_.equal_range(unit->hops[hop].address.whole);
  Answer *found = NULL;
  size_t foundId = kNoAnswer;
  for (auto it = range.first; it != range.second; ++it) {
    Answer *candidate = answers_.at(it->second).get();
    const Unit *owner = candidate->owner;
    bool later = owner != NULL && (owner->feed > unit->feed ||
                                   (owner->feed == unit->feed && owner->item > unit->item));
    if (owner != NULL && !later) continue;
    if (found == NULL || owner == NULL) {
      found = candidate;
      foundId = it->second;
    }
    if (owner == NULL) break;
  }
  if (found == NULL) return false;
  if (found->owner != NULL) revoke(found->owner, found->hop);
  found->owner = unit;
  found->hop = hop;
  unit->hops[hop].answer = foundId;
  extend(unit);
  return true;
}

// The unit gives up its answers from hop on, and is to ask for hop again.
void FetchPlan::revoke(Unit *unit, size_t hop) {
  for (size_t later = hop; later < unit->hops.size(); later++) {
    size_t id = unit->hops[later].answer;
    if (id != kNoAnswer) answers_.at(id)->owner = NULL;
  }
  unit->hops.resize(hop + 1);
  unit->hops[hop].answer = kNoAnswer;
}

size_t FetchPlan::request(Unit *unit, size_t hop) {
  size_t id = nextId_++;
  std::unique_ptr<Answer> answer(new Answer);
  answer->kind = unit->kind;
  answer->request = unit->hops[hop].address.whole;
  answer->owner = unit;
  answer->hop = hop;
  if (unit->kind == FetchKind::kArticle) articleAnswers_.emplace(answer->request, id);
  answers_[id] = std::move(answer);
  unit->hops[hop].answer = id;
  return id;
}

// The answer is spent: no unit may take it over any more.
void FetchPlan::forget(size_t id) {
  const Answer &answer = *answers_.at(id);
  if (answer.kind != FetchKind::kArticle) return;
  auto range = articleAnswers_.equal_range(answer.request);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == id) {
      articleAnswers_.erase(it);
      return;
    }
  }
}

bool FetchPlan::seen(const PlannedHop &hop) const {
  return recordedNames_.count(hop.address.foldedFullName) != 0 ||
         recordedTitles_.count(hop.titleOnServer) != 0;
}

void FetchPlan::record(const PlannedHop &hop) {
  recordedNames_.insert(hop.address.foldedFullName);
  recordedTitles_.insert(hop.titleOnServer);
}

// Fills what the unit's hops before lastHop leave to the event (their notes, in
// the order the one-at-a-time run prints them, and their answers as spent) and
// lets go of the unit's answers.
void FetchPlan::finishEvent(const Unit &unit, size_t lastHop, FetchEvent *event) {
  event->title = unit.title;
  event->firstAddress = unit.hops[0].address.text;
  event->last = unit.hops[lastHop].address;
  event->redirects = lastHop;
  size_t answered = event->answer == kNoAnswer ? lastHop : lastHop + 1;
  for (size_t hop = 0; hop < lastHop; hop++) event->spent.push_back(unit.hops[hop].answer);
  for (size_t hop = lastHop; hop-- > 0;) {
    const Answer &answer = *answers_.at(unit.hops[hop].answer);
    const std::string &whole = unit.hops[hop].address.whole;
    if (!answer.head.cut.empty())
      event->after.push_back(FetchNote{whole, "cut short: " + answer.head.cut});
    if (!answer.head.fault.empty()) event->after.push_back(FetchNote{whole, answer.head.fault});
  }
  for (size_t hop = 0; hop < answered; hop++) {
    forget(unit.hops[hop].answer);
    answers_.erase(unit.hops[hop].answer);
  }
}

bool FetchPlan::nextEvent(FetchEvent *out) {
  for (;;) {
    if (feed_ < 0 && text_ >= texts_.size()) {
      if (!feedsAdded_) return false;
      feed_ = 0;
      item_ = -1;
    }
    if (done()) return false;
    Unit *unit = cursorUnit();
    if (unit == NULL) {
      Feed *feed = feeds_[feed_].get();
      *out = FetchEvent();
      out->kind = FetchEventKind::kFeedEnd;
      out->last = feed->unit->hops.back().address;
      out->after = std::move(feed->endNotes);
      feed_++;
      item_ = -1;
      return true;
    }
    if (unit->noLink) {
      *out = FetchEvent();
      out->kind = FetchEventKind::kNoLink;
      out->title = unit->title;
      out->last = unit->hops[0].address;
      advanceCursor();
      return true;
    }
    for (;;) {
      if (unit->kind == FetchKind::kArticle && seen(unit->hops[hop_])) {
        *out = FetchEvent();
        out->kind = FetchEventKind::kSeenBefore;
        finishEvent(*unit, hop_, out);
        advanceCursor();
        return true;
      }
      if (unit->hops[hop_].answer == kNoAnswer &&
          !(unit->kind == FetchKind::kArticle && claim(unit, hop_))) {
        request(unit, hop_);
      }
      if (!answers_.at(unit->hops[hop_].answer)->in) return false;
      if (!followed(*unit, hop_)) break;
      forget(unit->hops[hop_].answer);
      hop_++;
    }
    FetchAnswer &head = answers_.at(unit->hops[hop_].answer)->head;
    *out = FetchEvent();
    out->code = head.code;
    out->message = head.message;
    out->answer = unit->hops[hop_].answer;
    if (unit->kind == FetchKind::kText) {
      out->kind = FetchEventKind::kText;
      out->text = text_;
    } else if (unit->kind == FetchKind::kArticle) {
      out->kind = FetchEventKind::kArticle;
      if (head.code == 200) record(unit->hops[hop_]);
    } else {
      out->kind = FetchEventKind::kFeed;
      std::vector<FetchNote> &notes = feeds_[unit->feed]->endNotes;
      const std::string &whole = unit->hops[hop_].address.whole;
      if (head.code == 200 && !head.itemsWhole && head.cut.empty() && head.fault.empty()) {
        notes.push_back(FetchNote{whole, head.itemsReason});
      }
      for (const std::string &item : head.itemsPassedOver) notes.push_back(FetchNote{whole, item});
      if (!head.cut.empty()) notes.push_back(FetchNote{whole, "cut short: " + head.cut});
      if (!head.fault.empty()) notes.push_back(FetchNote{whole, head.fault});
    }
    finishEvent(*unit, hop_, out);
    if (unit->kind == FetchKind::kFeed) {
      std::vector<FetchNote> &notes = feeds_[unit->feed]->endNotes;
      notes.insert(notes.end(), out->after.begin(), out->after.end());
      out->after.clear();
    }
    advanceCursor();
    return true;
  }
}

void FetchPlan::handOut(size_t id, FetchOrder *order) {
  Answer &answer = *answers_.at(id);
  answer.handedOut = true;
  order->id = id;
  order->kind = answer.kind;
  order->address = answer.owner->hops[answer.hop].address.text;
}

bool FetchPlan::takeNeeded(FetchOrder *order) {
  Unit *unit = cursorUnit();
  if (unit == NULL || hop_ >= unit->hops.size()) return false;
  size_t id = unit->hops[hop_].answer;
  if (id == kNoAnswer || answers_.at(id)->handedOut) return false;
  handOut(id, order);
  return true;
}

// A text or feed whose next hop has not been asked for: asked for now.
bool FetchPlan::takeForUnit(Unit *unit, FetchOrder *order) {
  size_t last = unit->hops.size() - 1;
  if (unit->hops[last].answer != kNoAnswer) return false;
  handOut(request(unit, last), order);
  return true;
}

bool FetchPlan::takeAny(FetchOrder *order, size_t articlesAhead) {
  if (takeNeeded(order)) return true;
  for (auto &text : texts_) {
    if (takeForUnit(text.get(), order)) return true;
  }
  for (auto &feed : feeds_) {
    if (takeForUnit(feed->unit.get(), order)) return true;
  }
  return articlesAhead > 0 && takeArticleAhead(order, articlesAhead);
}

// Walks the articles from the cursor on, as far as their order is known,
// keeping what the earlier ones may still change: the titles and full names of
// those without an outcome, and what those answered 200 will record.
bool FetchPlan::takeArticleAhead(FetchOrder *order, size_t articlesAhead) {
  // Kept between calls for their buckets: the walk runs for every request.
  openTitles_.clear();
  openNames_.clear();
  comingTitles_.clear();
  comingNames_.clear();
  Unit *cursor = cursorUnit();
  size_t visited = 0;
  for (size_t f = feed_ < 0 ? 0 : static_cast<size_t>(feed_); f < feeds_.size(); f++) {
    Feed *feed = feeds_[f].get();
    if (!feed->itemsKnown) return false;
    size_t first = static_cast<long>(f) == feed_ && item_ > 0 ? static_cast<size_t>(item_) : 0;
    for (size_t i = first; i < feed->items.size(); i++) {
      if (++visited > articlesAhead) return false;
      Unit *unit = feed->items[i].get();
      if (unit->noLink) continue;
      for (;;) {
        size_t last = unit->hops.size() - 1;
        const PlannedHop &hop = unit->hops[last];
        bool open = unit == cursor;
        if (!open && hop.answer != kNoAnswer) {
          const Answer &answer = *answers_.at(hop.answer);
          if (answer.in) {
            if (answer.head.code == 200) {
              comingNames_.insert(hop.address.foldedFullName);
              comingTitles_.insert(hop.titleOnServer);
            }
            break;
          }
          open = true;
        }
        if (!open && (seen(hop) || comingNames_.count(hop.address.foldedFullName) != 0 ||
                      comingTitles_.count(hop.titleOnServer) != 0)) {
          break;
        }
        if (!open && openTitles_.count(unit->foldedTitle) == 0 &&
            openNames_.count(hop.address.foldedFullName) == 0) {
          if (claim(unit, last)) continue;
          handOut(request(unit, last), order);
          return true;
        }
        openTitles_.insert(unit->foldedTitle);
        for (const PlannedHop &each : unit->hops) openNames_.insert(each.address.foldedFullName);
        break;
      }
    }
  }
  return false;
}

void FetchPlan::answer(size_t id, FetchAnswer head) {
  auto it = answers_.find(id);
  if (it == answers_.end()) return;
  Answer &answer = *it->second;
  answer.in = true;
  answer.head = std::move(head);
  if (answer.owner != NULL && answer.owner->hops[answer.hop].answer == id &&
      answer.hop + 1 == answer.owner->hops.size()) {
    extend(answer.owner);
  }
}
