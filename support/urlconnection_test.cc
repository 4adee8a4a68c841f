#include "support/urlconnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace {

// Short time-outs keep the stalled-server tests quick.
constexpr int kTestTimeoutMillis = 300;

// A loopback listener on a port of the system's choosing.
int ListenOnLoopback(int backlog, unsigned short *port) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (sock == -1 || bind(sock, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
      (backlog >= 0 && listen(sock, backlog) != 0)) {
    ADD_FAILURE() << "no loopback socket";
  }
  *port = ntohs(address.sin_port);
  return sock;
}

// Serves one connection on loopback as scripted, on a thread of its own.
class ScriptedServer {
 public:
  enum Behaviour {
    kReply,            // read the request, send the reply, close
    kCloseAtOnce,      // close without reading anything
    kResetMidRequest,  // reset the connection once the request starts to arrive
    kReplyThenStall,   // read the request, send the reply, keep the connection open
  };

  ScriptedServer(Behaviour behaviour, const std::string &reply)
      : behaviour_(behaviour), reply_(reply), listener_(ListenOnLoopback(1, &port_)) {
    thread_ = std::thread(&ScriptedServer::Serve, this);
  }
  ~ScriptedServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    finishedChanged_.notify_all();
    thread_.join();
    close(listener_);
  }

  // The address of path on this server, e.g. "127.0.0.1:4711/a".
  std::string Address(const std::string &path) const {
    return "127.0.0.1:" + std::to_string(port_) + path;
  }

  // The request as received, once the server has answered.
  std::string Request() {
    std::unique_lock<std::mutex> lock(mutex_);
    finishedChanged_.wait(lock, [this] { return answered_; });
    return request_;
  }

 private:
  void Serve() {
    struct pollfd waiting = {listener_, POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1) return;
    int sock = accept(listener_, NULL, NULL);
    if (sock == -1) return;
    if (behaviour_ == kResetMidRequest) {
      // Ending the reply first makes the reset report a broken pipe, as a
      // server that has closed does.
      char first;
      recv(sock, &first, 1, 0);
      shutdown(sock, SHUT_WR);
      struct linger reset = {1, 0};
      setsockopt(sock, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    }
    std::string request;
    if (behaviour_ == kReply || behaviour_ == kReplyThenStall) {
      request = ReadRequest(sock);
      send(sock, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    request_ = request;
    answered_ = true;
    finishedChanged_.notify_all();
    if (behaviour_ == kReplyThenStall) finishedChanged_.wait(lock, [this] { return finished_; });
    close(sock);
  }

  static std::string ReadRequest(int sock) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = recv(sock, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      request.append(buffer, got);
    }
    return request;
  }

  Behaviour behaviour_;
  std::string reply_;
  unsigned short port_;
  int listener_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  std::string request_;
  bool answered_ = false;
  bool finished_ = false;
};

std::string RestOf(FILE *stream) {
  std::string rest;
  for (int ch; (ch = getc(stream)) != EOF;) rest += static_cast<char>(ch);
  return rest;
}

void ExpectClear(const urlconnection &c) {
  EXPECT_EQ(c.responseCode, 0);
  EXPECT_EQ(c.responseMessage, nullptr);
  EXPECT_EQ(c.contentType, nullptr);
  EXPECT_EQ(c.fullUrl, nullptr);
  EXPECT_EQ(c.newUrl, nullptr);
  EXPECT_EQ(c.dataStream, nullptr);
}

class URLConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { URLConnectionSetTimeoutForTesting(kTestTimeoutMillis); }
  void TearDown() override { URLConnectionSetTimeoutForTesting(0); }

  // Fetches address into connection_.
  void Fetch(const std::string &address) {
    url u;
    URLNewAbsolute(&u, address.c_str());
    URLConnectionNew(&connection_, &u);
    URLDispose(&u);
  }

  urlconnection connection_;
};

TEST_F(URLConnectionTest, SendsABareRequestWithTheAbsoluteAddress) {
  ScriptedServer server(ScriptedServer::kReply, "HTTP/1.0 200 OK\r\n\r\nbody");
  Fetch("HTTP://" + server.Address("/a/b.xml"));
  EXPECT_EQ(server.Request(), "GET http://" + server.Address("/a/b.xml") + " HTTP/1.0\r\n\r\n");
  EXPECT_EQ(std::string(connection_.fullUrl), server.Address("/a/b.xml"));
  URLConnectionDispose(&connection_);
}

TEST_F(URLConnectionTest, ReadsStatusAndHeaderLines) {
  const std::string filler(1023 - 3, 'x');
  struct Case {
    const char *name;
    std::string reply;
    int responseCode;
    const char *responseMessage;
    const char *contentType;
    const char *newUrl;
    const char *body;
  } cases[] = {
      {"content type with parameters",
       "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n<rss/>\r\n", 200, "OK",
       "text/xml", NULL, "<rss/>\r\n"},
      {"location in lower case",
       "HTTP/1.1 302 Found\r\nlocation: http://elsewhere.invalid/x.xml\r\n\r\n", 302, "Found", NULL,
       "http://elsewhere.invalid/x.xml", ""},
      {"reason of several words, location cut at ';'",
       "HTTP/1.0 301 Moved Permanently\r\nServer: y\r\nLOCATION: /b;c\r\n\r\nmoved", 301,
       "Moved Permanently", NULL, "/b", "moved"},
      {"no blank after the colon", "HTTP/1.0 200 OK\r\nContent-Type:text/html\r\n\r\nx", 200, "OK",
       NULL, NULL, "x"},
      {"a second blank belongs to the value",
       "HTTP/1.0 200 OK\r\ncontent-type:  text/html\r\n\r\nx", 200, "OK", " text/html", NULL, "x"},
      {"empty values", "HTTP/1.0 303 See\r\nContent-Type: \r\nLocation: ;x\r\n\r\n", 303, "See", "",
       "", ""},
      {"later lines replace earlier ones",
       "HTTP/1.0 302 Found\r\nLocation: /one\r\nContent-Type: a/b\r\nLocation: /two\r\n"
       "Content-Type: c/d\r\n\r\n",
       302, "Found", "c/d", "/two", ""},
      {"redirect without location", "HTTP/1.0 302 Found\r\nContent-Type: text/html\r\n\r\nz", 302,
       "Found", "text/html", NULL, "z"},
      {"no reason phrase", "HTTP/1.1 404\r\nContent-Type: text/html\r\n\r\nline\r\n\r\nrest", 404,
       "Content-Type: text/html", NULL, NULL, "rest"},
      {"no header lines", "HTTP/1.0 200 OK\r\n\r\nline\r\n\r\nrest", 200, "OK", NULL, NULL, "rest"},
      {"bare LF ends no header", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\nbody\r\n", 200,
       "OK", "text/plain", NULL, ""},
      {"long lines arrive in pieces",
       "HTTP/1.0 200 OK\r\nX: " + filler + "Location: /piece\r\n\r\nb", 200, "OK", NULL, "/piece",
       "b"},
      {"header ends with the stream", "HTTP/1.0 500 Server Error\r\n", 500, "Server Error", NULL,
       NULL, ""},
      {"no status code", "hello\r\n\r\n", 0, "", NULL, NULL, ""},
      {"nothing at all", "", 0, "", NULL, NULL, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ScriptedServer::kReply, c.reply);
    Fetch(server.Address("/feed.xml"));
    EXPECT_EQ(connection_.responseCode, c.responseCode);
    ASSERT_NE(connection_.responseMessage, nullptr);
    EXPECT_STREQ(connection_.responseMessage, c.responseMessage);
    if (c.contentType == NULL) {
      EXPECT_EQ(connection_.contentType, nullptr);
    } else {
      EXPECT_STREQ(connection_.contentType, c.contentType);
    }
    if (c.newUrl == NULL) {
      EXPECT_EQ(connection_.newUrl, nullptr);
    } else {
      EXPECT_STREQ(connection_.newUrl, c.newUrl);
    }
    ASSERT_NE(connection_.dataStream, nullptr);
    EXPECT_EQ(RestOf(connection_.dataStream), c.body);
    URLConnectionDispose(&connection_);
    ExpectClear(connection_);
  }
}

TEST_F(URLConnectionTest, ServerClosingAtOnceAnswersNothing) {
  ScriptedServer server(ScriptedServer::kCloseAtOnce, "");
  Fetch(server.Address("/x"));
  server.Request();
  EXPECT_EQ(connection_.responseCode, 0);
  EXPECT_STREQ(connection_.responseMessage, "");
  EXPECT_STREQ(connection_.fullUrl, server.Address("/x").c_str());
  ASSERT_NE(connection_.dataStream, nullptr);
  URLConnectionDispose(&connection_);
  ExpectClear(connection_);
}

TEST_F(URLConnectionTest, ServerClosingBeforeReadingRaisesNoSignal) {
  // A request far larger than the socket buffers is still being written when
  // the server resets the connection, so later writes meet a closed socket.
  ScriptedServer server(ScriptedServer::kResetMidRequest, "");
  Fetch(server.Address("/" + std::string(8 << 20, 'p')));
  server.Request();
  EXPECT_EQ(connection_.responseCode, 0);
  EXPECT_STREQ(connection_.responseMessage, "");
  URLConnectionDispose(&connection_);
}

TEST_F(URLConnectionTest, UnreachableServersLeaveTheRecordClear) {
  unsigned short refusedPort;
  int bound = ListenOnLoopback(-1, &refusedPort);
  const std::string addresses[] = {
      "127.0.0.1:" + std::to_string(refusedPort) + "/x",
      "nowhere.invalid/x",
      "NOWHERE.INVALID.:81/x",
  };
  for (const std::string &address : addresses) {
    Fetch(address);
    ExpectClear(connection_);
    URLConnectionDispose(&connection_);
    ExpectClear(connection_);
  }
  close(bound);
}

TEST_F(URLConnectionTest, DisposingTwiceDoesNothingTheSecondTime) {
  ScriptedServer server(ScriptedServer::kReply, "HTTP/1.0 200 OK\r\n\r\n");
  Fetch(server.Address("/"));
  URLConnectionDispose(&connection_);
  URLConnectionDispose(&connection_);
  ExpectClear(connection_);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(URLConnectionTest, ServerThatNeverAnswersTimesOut) {
  ScriptedServer server(ScriptedServer::kReplyThenStall, "");
  auto start = std::chrono::steady_clock::now();
  Fetch(server.Address("/slow"));
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_EQ(connection_.responseCode, 0);
  EXPECT_STREQ(connection_.responseMessage, "");
  URLConnectionDispose(&connection_);
}

TEST_F(URLConnectionTest, BodyThatStallsEndsAfterTheTimeOut) {
  ScriptedServer server(ScriptedServer::kReplyThenStall,
                        "HTTP/1.0 200 OK\r\nServer: t\r\n\r\npartial");
  auto start = std::chrono::steady_clock::now();
  Fetch(server.Address("/slow"));
  EXPECT_EQ(connection_.responseCode, 200);
  EXPECT_EQ(RestOf(connection_.dataStream), "partial");
  EXPECT_LT(SecondsSince(start), 5.0);
  URLConnectionDispose(&connection_);
}

TEST_F(URLConnectionTest, ServerThatNeverAcceptsTimesOut) {
  // A listener whose queue is full drops further connection requests, so the
  // connect waits for the time-out.
  unsigned short port;
  int listener = ListenOnLoopback(0, &port);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  int queued[2];
  for (int &sock : queued) {
    sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address));
  }
  auto start = std::chrono::steady_clock::now();
  Fetch("127.0.0.1:" + std::to_string(port) + "/x");
  double elapsed = SecondsSince(start);
  ExpectClear(connection_);
  EXPECT_GE(elapsed, kTestTimeoutMillis / 1000.0 * 0.9);
  EXPECT_LT(elapsed, 5.0);
  for (int sock : queued) close(sock);
  close(listener);
}

}  // namespace
