#include "news/fetch-runner.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

struct Page {
  int code = 200;
  std::string location;
  std::string body;
  int delayMillis = 0;
};

// A desk in memory, its pages by the request made. It notes how many requests wait for a slow
// answer at once, and how many body bytes it has sent that the reader has not yet read.
class FakeDesk : public Fetcher {
 public:
  std::map<std::string, Page> pages;
  std::atomic<int> waiting{0};
  std::atomic<int> mostWaiting{0};
  std::atomic<long> sent{0};
  std::atomic<long> read{0};
  std::atomic<long> mostUnread{0};
  std::mutex logLock;
  std::vector<std::string> log;  // "ask <request>", and "end <request>" at a body's end

  void note(const std::string &line) {
    std::lock_guard<std::mutex> hold(logLock);
    log.push_back(line);
  }

  void open(const std::string &address, urlconnection *urlconn) override {
    std::string request = ParseFetchAddress(address).whole;
    note("ask " + request);
    auto it = pages.find(request);
    Page page = it == pages.end() ? Page{404, "", "", 0} : it->second;
    // Only the answers that keep the client waiting count.
    if (page.delayMillis > 0) {
      int now = ++waiting;
      int most = mostWaiting;
      while (now > most && !mostWaiting.compare_exchange_weak(most, now)) {
      }
      usleep(static_cast<useconds_t>(page.delayMillis) * 1000);
      --waiting;
    }
    memset(urlconn, 0, sizeof *urlconn);
    urlconn->responseCode = page.code;
    urlconn->responseMessage = strdup(page.code == 200 ? "OK" : "Other");
    if (!page.location.empty()) urlconn->newUrl = strdup(page.location.c_str());
    Body *body = new Body{this, request, page.body, 0};
    cookie_io_functions_t functions = {ReadBody, NULL, NULL, CloseBody};
    urlconn->dataStream = fopencookie(body, "r", functions);
  }

  // The reader has used count more bytes of a body.
  void used(size_t count) { read += static_cast<long>(count); }

 private:
  struct Body {
    FakeDesk *desk;
    std::string request;
    std::string text;
    size_t at;
  };

  static ssize_t ReadBody(void *cookie, char *buffer, size_t size) {
    Body *body = static_cast<Body *>(cookie);
    size_t count = std::min(size, body->text.size() - body->at);
    if (count == 0 && size > 0) body->desk->note("end " + body->request);
    memcpy(buffer, body->text.data() + body->at, count);
    body->at += count;
    long unread = (body->desk->sent += static_cast<long>(count)) - body->desk->read;
    long most = body->desk->mostUnread;
    while (unread > most && !body->desk->mostUnread.compare_exchange_weak(most, unread)) {
    }
    return static_cast<ssize_t>(count);
  }

  static int CloseBody(void *cookie) {
    delete static_cast<Body *>(cookie);
    return 0;
  }
};

std::string Feed(const std::vector<std::pair<std::string, std::string>> &items) {
  std::string text = "<rss><channel>\n";
  for (const auto &item : items) {
    text += "<item><title>" + item.first + "</title><link>" + item.second + "</link></item>\n";
  }
  return text + "</channel></rss>\n";
}

// Takes every event as feedscan's printer does, reading each body it is given
// whole; the events as lines, each body by its length and first bytes.
std::vector<std::string> Print(FetchRunner *runner, FakeDesk *desk,
                               const std::vector<std::string> &feeds) {
  std::vector<std::string> lines;
  FetchEvent event;
  while (runner->next(&event)) {
    std::string line = std::to_string(static_cast<int>(event.kind)) + " [" + event.title + "] " +
                       event.last.text + " " + std::to_string(event.code);
    if (event.kind == FetchEventKind::kText) runner->addFeeds(feeds);
    if (event.kind == FetchEventKind::kText || event.kind == FetchEventKind::kArticle) {
      urlconnection *connection = runner->open(event);
      if (event.code == 200) {
        std::string body;
        char buffer[5000];
        size_t count;
        while ((count = fread(buffer, 1, sizeof buffer, connection->dataStream)) > 0) {
          body.append(buffer, count);
          desk->used(count);
        }
        line += " " + std::to_string(body.size()) + ":" + body.substr(0, 12);
      }
    }
    runner->close(event);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> RunWithWorkers(FakeDesk *desk, const std::vector<std::string> &feeds,
                                        int workers, size_t budget) {
  FetchRunner runner({"h/list.txt"}, desk, workers, budget);
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; i++) threads.emplace_back([&runner] { runner.work(); });
  std::vector<std::string> lines = Print(&runner, desk, feeds);
  for (std::thread &thread : threads) thread.join();
  return lines;
}

std::string Text(char letter, size_t bytes) {
  std::string text(bytes, letter);
  for (size_t i = 0; i < bytes; i += 1000) text[i] = static_cast<char>('0' + (i / 1000) % 10);
  return text;
}

// Redirects, namesakes and failures, read by any number of workers: the same
// events and bodies as when the printer fetches each document itself.
TEST(FetchRunnerTest, AnyNumberOfWorkersGivesTheEventsOfTheDirectRun) {
  FakeDesk desk;
  desk.pages["http://h/list.txt"] = Page{200, "", "feeds\n", 0};
  desk.pages["http://h/f0.xml"] = Page{301, "http://h/f0b.xml", "", 5};
  desk.pages["http://h/f0b.xml"] =
      Page{200, "", Feed({{"One", "h/1"}, {"Two", "h/2"}, {"one", "h/9"}, {"Three", "h/3"}}), 3};
  desk.pages["http://h/f1.xml"] =
      Page{200, "", Feed({{"Four", "h/2"}, {"Five", "h/5"}, {"Six", "h/6"}, {"Two", "h/7"}}), 0};
  desk.pages["http://h/1"] = Page{200, "", Text('a', 30000), 4};
  desk.pages["http://h/2"] = Page{302, "/3", "", 2};
  desk.pages["http://h/3"] = Page{200, "", Text('b', 70000), 1};
  desk.pages["http://h/5"] = Page{0, "", "", 0};
  desk.pages["http://h/6"] = Page{200, "", Text('d', 200000), 3};
  desk.pages["http://h/7"] = Page{200, "", "seven", 0};
  std::vector<std::string> feeds = {"h/f0.xml", "h/f1.xml"};
  std::vector<std::string> direct = RunWithWorkers(&desk, feeds, 0, FetchRunner::kBudgetBytes);
  ASSERT_EQ(direct.size(), 13u);
  EXPECT_EQ(direct[3], "4 [Two] http://h/3 200 70000:0bbbbbbbbbbb");
  EXPECT_EQ(direct[5], "3 [Three] h/3 0");
  for (int workers : {1, 3, 16}) {
    for (size_t budget : {FetchRunner::kBudgetBytes, static_cast<size_t>(100000)}) {
      desk.log.clear();
      EXPECT_EQ(RunWithWorkers(&desk, feeds, workers, budget), direct)
          << workers << " workers, a budget of " << budget;
      // A feed is read to its end before any of its articles is asked for, so
      // that its time limit counts only the server's time.
      auto asked = [&desk](const std::string &line) {
        return std::find(desk.log.begin(), desk.log.end(), line) - desk.log.begin();
      };
      EXPECT_LT(asked("end http://h/f0b.xml"), asked("ask http://h/1"));
      EXPECT_LT(asked("end http://h/f1.xml"), asked("ask http://h/6"));
    }
  }
}

// Bodies larger than the budget: the workers wait for room, the printer takes
// each paused body over and reads the rest from the server, and what is held
// and not yet read never passes the budget by more than the streams' buffers.
TEST(FetchRunnerTest, HoldsBodiesWithinTheBudgetAndHandsPausedOnesOver) {
  const size_t kBudget = 200000;
  FakeDesk desk;
  desk.pages["http://h/list.txt"] = Page{200, "", "feeds\n", 0};
  std::vector<std::pair<std::string, std::string>> items;
  for (char letter = 'a'; letter < 'i'; letter++) {
    std::string link = std::string("h/") + letter;
    items.push_back({std::string("Story ") + letter, link});
    desk.pages["http://" + link] = Page{200, "", Text(letter, 450000), 1};
  }
  desk.pages["http://h/f.xml"] = Page{200, "", Feed(items), 0};
  std::vector<std::string> lines = RunWithWorkers(&desk, {"h/f.xml"}, 4, kBudget);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], "4 [Story a] h/a 200 450000:0aaaaaaaaaaa");
  EXPECT_EQ(lines[9], "4 [Story h] h/h 200 450000:0hhhhhhhhhhh");
  EXPECT_LE(desk.mostUnread, static_cast<long>(kBudget + 5 * 16384));
}

// Fetching ahead goes on past bodies that filled the budget, once they are
// read, and past a feed's end: while slow articles remain, as many wait for their answers at once
// as there are workers.
TEST(FetchRunnerTest, FetchesAheadWithEveryWorker) {
  const size_t kBudget = 300000;
  for (int workers : {2, 6}) {
    FakeDesk desk;
    desk.pages["http://h/list.txt"] = Page{200, "", "feeds\n", 0};
    std::vector<std::pair<std::string, std::string>> bigs;
    for (int i = 0; i < 6; i++) {
      std::string link = "h/big" + std::to_string(i);
      bigs.push_back({"Big " + std::to_string(i), link});
      desk.pages["http://" + link] = Page{200, "", Text('x', 200000), 0};
    }
    desk.pages["http://h/f0.xml"] = Page{200, "", Feed(bigs), 0};
    std::vector<std::string> feeds = {"h/f0.xml"};
    for (int f = 1; f <= 3; f++) {
      std::vector<std::pair<std::string, std::string>> items;
      for (int i = 0; i < workers; i++) {
        std::string link = "h/slow" + std::to_string(f) + "-" + std::to_string(i);
        items.push_back({"Slow " + std::to_string(f) + "-" + std::to_string(i), link});
        desk.pages["http://" + link] = Page{200, "", "slow words", 40};
      }
      std::string feed = "h/f" + std::to_string(f) + ".xml";
      desk.pages["http://" + feed] = Page{200, "", Feed(items), 0};
      feeds.push_back(feed);
    }
    desk.mostWaiting = 0;
    std::vector<std::string> lines = RunWithWorkers(&desk, feeds, workers, kBudget);
    EXPECT_EQ(lines.size(), static_cast<size_t>(1 + 8 + 3 * (2 + workers)));
    EXPECT_GE(desk.mostWaiting, workers) << workers << " workers";
  }
}

}  // namespace
