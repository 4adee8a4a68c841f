/*
 * Drives URLConnectionNew against scripted loopback servers, each serving exactly one connection
 * on a thread of its own, and checks the request bytes sent, the status and header fields parsed
 * into the record, the decoded body read to EOF through dataStream, and the reasons left in
 * unreached, secureFailure, URLConnectionCut and URLConnectionDecodingFault. Time-outs and bounds
 * are process-wide settings for later connections: the fixture shortens both time-outs to
 * kTestTimeoutMillis before each test and restores the defaults after, and the bounded fixture
 * also installs kTestBounds. Each case fetches into the shared connection_ record and disposes it
 * before the next case fetches again. Timing checks compare steady_clock spans with these
 * settings, and a listener whose accept queue is filled stands in for a server that never accepts.
 */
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
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/body-decoder_testing.h"
#include "support/deadline.h"
#include "support/platform.h"

namespace {

// Short time-outs keep the stalled-server tests quick.
constexpr int kTestTimeoutMillis = 300;

// A loopback listener on a port of the system's choosing.
int ListenOnLoopback(int backlog, unsigned short *port) {
  // sin_port stays 0 from the zero initialiser, so bind takes any free port and getsockname reads
  // the chosen one back into address. A negative backlog skips listen, leaving the port bound but
  // not listening, so a connect to it is refused; the unreachable-server test uses that for its
  // "connection refused" case.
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
  // The reply and the filler are used as each behaviour says: kCloseAtOnce, kResetMidRequest and
  // kDripAtOnce never read the request or send the reply, and only the flood and drip behaviours
  // send the filler.
  enum Behaviour {
    kReply,            // read the request, send the reply, close
    kCloseAtOnce,      // close without reading anything
    kResetMidRequest,  // reset the connection once the request starts to arrive
    kReplyThenStall,   // read the request, send the reply, keep the connection open
    kReplyThenFlood,   // read the request, send the reply, then the filler over and over
    kReplyPauseFlood,  // as kReplyThenFlood, with a pause after the reply, so that the
                       // client reads the reply alone
    kReplyThenDrip,    // as kReplyThenFlood, but a byte every kDripMillis
    kDripAtOnce,       // send the filler a byte every kDripMillis, reading nothing
  };
  // At 50 ms a byte, a drip stays well inside the 300 ms test idle time-out, so only a bound or
  // the answer's total time can end a dripping answer.
  static constexpr int kDripMillis = 50;

  // The listener is made in the initialiser list, backlog one, before the thread starts, so port_
  // is set and a connect can queue as soon as the constructor returns. port_ is declared before
  // listener_, so it exists when ListenOnLoopback writes it.
  ScriptedServer(Behaviour behaviour, const std::string &reply, const std::string &filler = "")
      : behaviour_(behaviour),
        reply_(reply),
        filler_(filler),
        listener_(ListenOnLoopback(1, &port_)) {
    thread_ = std::thread(&ScriptedServer::Serve, this);
  }
  // Setting finished_ under the lock releases a kReplyThenStall server waiting in Serve; join then
  // waits for Serve to end, which for the flood and drip behaviours is only once the client has
  // hung up or the minute has run out, so the record must be disposed before the server goes out
  // of scope.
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
    // Waits for Serve to publish; for behaviours that read nothing the request is empty, and the
    // wait serves only to meet the server thread before a test checks the record.
    std::unique_lock<std::mutex> lock(mutex_);
    finishedChanged_.wait(lock, [this] { return answered_; });
    return request_;
  }

 private:
  void Serve() {
    // Waits at most ten seconds for the client, so a serving thread whose client never connects
    // still returns and the destructor's join can finish.
    struct pollfd waiting = {listener_, POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1) return;
    int sock = accept(listener_, NULL, NULL);
    if (sock == -1) return;
    // Reading one byte waits until the request has begun to arrive; a linger of zero seconds makes
    // the close at the end of Serve reset the connection while the client is still writing.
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
    // The reply goes out in one send once the request's blank line is in; MSG_NOSIGNAL keeps a
    // client that has already gone from raising SIGPIPE in the test process.
    if (behaviour_ != kCloseAtOnce && behaviour_ != kResetMidRequest && behaviour_ != kDripAtOnce) {
      request = ReadRequest(sock);
      send(sock, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    }
    // The pause lets the client take in the reply in a read of its own, so that it is the filler
    // alone that counts towards the body's bound.
    if (behaviour_ == kReplyPauseFlood) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kDripMillis));
    }
    if (behaviour_ == kReplyThenFlood || behaviour_ == kReplyPauseFlood ||
        behaviour_ == kReplyThenDrip || behaviour_ == kDripAtOnce) {
      SendFillerUntilClosed(sock);
    }
    // The request is published only after the reply and any filler have been sent, so Request
    // returns once the server has stopped sending; a stalled server then holds its socket open
    // until the destructor sets finished_.
    std::unique_lock<std::mutex> lock(mutex_);
    request_ = request;
    answered_ = true;
    finishedChanged_.notify_all();
    if (behaviour_ == kReplyThenStall) finishedChanged_.wait(lock, [this] { return finished_; });
    close(sock);
  }

  // Ends when the client hangs up, or after a minute: the test has failed then.
  void SendFillerUntilClosed(int sock) {
    // Drip behaviours send one byte every kDripMillis, stepping next round the filler; floods send
    // the whole filler each round with no pause. A send that fails or sends nothing, as happens
    // once the client has closed, ends the loop, as does the one-minute stop.
    auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t next = 0;
    while (std::chrono::steady_clock::now() < stop) {
      ssize_t sent;
      if (behaviour_ == kReplyThenDrip || behaviour_ == kDripAtOnce) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDripMillis));
        sent = send(sock, filler_.data() + next, 1, MSG_NOSIGNAL);
        next = (next + 1) % filler_.size();
      } else {
        sent = send(sock, filler_.data(), filler_.size(), MSG_NOSIGNAL);
      }
      if (sent <= 0) return;
    }
  }

  // Collects bytes until the blank line ending a request header has arrived, or the peer closes or
  // fails; anything received in the same read after that line is kept, never waited for.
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
  std::string filler_;
  // Filled by ListenOnLoopback from the initialiser of listener_, never afterwards.
  unsigned short port_;
  int listener_;
  std::thread thread_;
  // Guards request_, answered_ and finished_, which the serving thread and the test thread share.
  std::mutex mutex_;
  // One condition for two waits: Request waits on answered_, a stalled Serve on finished_, so
  // every change notifies all waiters.
  std::condition_variable finishedChanged_;
  std::string request_;
  bool answered_ = false;
  bool finished_ = false;
};

// Reads byte by byte to EOF, so zero bytes in a body survive; on a stream ended by a bound or
// time-out it returns what came before that end.
std::string RestOf(FILE *stream) {
  std::string rest;
  for (int ch; (ch = getc(stream)) != EOF;) rest += static_cast<char>(ch);
  return rest;
}

// unreached and secureFailure are left unchecked so that cases expecting one of them set can still
// check that every other field is clear.
void ExpectClear(const urlconnection &c) {
  EXPECT_EQ(c.responseCode, 0);
  EXPECT_EQ(c.responseMessage, nullptr);
  EXPECT_EQ(URLConnectionCut(&c), nullptr);
  EXPECT_EQ(c.contentType, nullptr);
  EXPECT_EQ(c.contentCharset, nullptr);
  EXPECT_EQ(c.fullUrl, nullptr);
  EXPECT_EQ(c.newUrl, nullptr);
  EXPECT_EQ(c.dataStream, nullptr);
}

class URLConnectionTest : public ::testing::Test {
 protected:
  // Without this every stalled-server test would wait the 30 s defaults; TearDown's 0 restores
  // kConnectTimeoutSeconds and kIdleReadTimeoutSeconds so that later tests do not depend on order.
  void SetUp() override { URLConnectionSetTimeoutForTesting(kTestTimeoutMillis); }
  void TearDown() override { URLConnectionSetTimeoutForTesting(0); }

  // Fetches address into connection_.
  void Fetch(const std::string &address) {
    // The url is disposed right after the fetch; the record holds its own fullUrl, which tests
    // read afterwards.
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

// An address that holds line ends or blanks (decoded from a document, say)
// must not end the request line and add lines of its own.
TEST_F(URLConnectionTest, RequestLinesCarryNoBlankOrControlCharacter) {
  ScriptedServer server(ScriptedServer::kReply, "HTTP/1.0 200 OK\r\n\r\n");
  // Each CR, LF, blank, tab and DEL becomes a percent escape in capital hex, \r as %0D, \n as %0A,
  // blank as %20, tab as %09, DEL as %7F, while colons and slashes pass unchanged, so the request
  // keeps a single request line.
  Fetch(server.Address("/crlf.html\r\nX-Injected: yes\r\n\r\nGET /smuggled\t\x7f"));
  EXPECT_EQ(server.Request(), "GET http://" + server.Address("/crlf.html") +
                                  "%0D%0AX-Injected:%20yes%0D%0A%0D%0AGET%20/smuggled%09%7F"
                                  " HTTP/1.0\r\n\r\n");
  URLConnectionDispose(&connection_);
  url u;
  // The request for TLS escapes the same way after the path's slash; only its start is compared,
  // since the lines after Host depend on the agent set.
  URLNewAbsolute(&u, "https://host/a b\r\nX: y");
  const std::string start = "GET /a%20b%0D%0AX:%20y HTTP/1.0\r\nHost: host\r\n";
  EXPECT_EQ(URLConnectionSecureRequest(&u).substr(0, start.size()), start);
  URLDispose(&u);
}

// Some servers refuse a request without a User-Agent; a plain request stays
// bare whatever is set.
TEST_F(URLConnectionTest, OnlySecureRequestsNameTheAgentAndTheCodingsRead) {
  // The agent is process-wide state; it is cleared again below with NULL so that later secure
  // requests stay without one.
  URLConnectionSetUserAgent("feedscan/9.8.7");
  ScriptedServer server(ScriptedServer::kReply, "HTTP/1.0 200 OK\r\n\r\nbody");
  Fetch(server.Address("/a.xml"));
  EXPECT_EQ(server.Request(), "GET http://" + server.Address("/a.xml") + " HTTP/1.0\r\n\r\n");
  URLConnectionDispose(&connection_);

  url u;
  // Host keeps "News.example:8443" with its capitals and port as written, and the request target
  // keeps query and fragment; only the scheme's case is ignored.
  URLNewAbsolute(&u, "HTTPS://News.example:8443/a/b.xml?q=1#top");
  EXPECT_EQ(URLConnectionSecureRequest(&u),
            "GET /a/b.xml?q=1#top HTTP/1.0\r\nHost: News.example:8443\r\n"
            "User-Agent: feedscan/9.8.7\r\nAccept-Encoding: gzip, deflate\r\n\r\n");
  URLConnectionSetUserAgent(NULL);
  EXPECT_EQ(URLConnectionSecureRequest(&u),
            "GET /a/b.xml?q=1#top HTTP/1.0\r\nHost: News.example:8443\r\n"
            "Accept-Encoding: gzip, deflate\r\n\r\n");
  URLDispose(&u);
}

// Answers as servers that speak HTTP/1.1 send them.
TEST_F(URLConnectionTest, HandsOutCodedBodiesDecoded) {
  const std::string feed = "<rss><item><title>Tide</title><link>x</link></item></rss>\n";
  const std::string gzip = Compressed(feed, 15 + 16);
  // decoded is what dataStream yields to EOF and fault what URLConnectionDecodingFault reports
  // then. The chunked case decodes "<rss" and "/>" from chunks of 4 and 2 bytes to "<rss/>",
  // ignoring the extension and dropping the trailer. A fault case keeps what decoded before it:
  // "ok" ahead of the size "zz". A coding not in Accept-Encoding, here br, passes through
  // undecoded and with no fault. Dropping the last four bytes of the gzip body still yields the
  // whole feed, and the fault appears only at its end.
  struct Case {
    const char *name;
    std::string header;
    std::string body;
    std::string decoded;
    const char *fault;
  } cases[] = {
      {"gzip", "Content-Encoding: gzip\r\n", gzip, feed, NULL},
      {"raw deflate", "content-encoding:deflate\r\n", Compressed(feed, -15), feed, NULL},
      {"zlib-wrapped deflate", "Content-Encoding: deflate\r\n", Compressed(feed, 15), feed, NULL},
      {"chunked with an extension and a trailer", "Transfer-Encoding: chunked\r\n",
       "4;x=y\r\n<rss\r\n2\r\n/>\r\n0\r\nX-Trailer: t\r\n\r\n", "<rss/>", NULL},
      {"chunked gzip", "Transfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n",
       Chunked(gzip, {3, 1, 20}), feed, NULL},
      {"a coding not asked for passes as it is", "Content-Encoding: br\r\n", "\x0b\x02", "\x0b\x02",
       NULL},
      {"text called gzip", "Content-Encoding: gzip\r\n", feed, "",
       "gzip body cannot be decoded (incorrect header check)"},
      {"gzip cut short", "Content-Encoding: gzip\r\n", gzip.substr(0, gzip.size() - 4), feed,
       "gzip body cannot be decoded (the body ends before the compressed data)"},
      {"a bad chunk size", "Transfer-Encoding: chunked\r\n", "2\r\nok\r\nzz\r\nlost\r\n", "ok",
       "chunked body cannot be decoded (bad chunk size)"},
  };
  // A fresh server for each case, since each one serves a single connection.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ScriptedServer::kReply, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n" +
                                                      c.header + "\r\n" + c.body);
    Fetch(server.Address("/feed.xml"));
    EXPECT_EQ(connection_.responseCode, 200);
    EXPECT_STREQ(connection_.contentType, "text/xml");
    ASSERT_NE(connection_.dataStream, nullptr);
    EXPECT_EQ(RestOf(connection_.dataStream), c.decoded);
    if (c.fault == NULL) {
      EXPECT_EQ(URLConnectionDecodingFault(&connection_), nullptr);
    } else {
      EXPECT_STREQ(URLConnectionDecodingFault(&connection_), c.fault);
    }
    EXPECT_EQ(URLConnectionCut(&connection_), nullptr);
    URLConnectionDispose(&connection_);
  }
}

// The charset parameter, where a feed's encoding may be declared.
TEST_F(URLConnectionTest, KeepsTheCharsetParameter) {
  // The parameter name matches in any case and after other parameters, quotes are removed and a
  // trailing blank is dropped; an empty value gives NULL, as does no charset at all.
  const std::pair<const char *, const char *> cases[] = {
      {"Content-Type: text/xml; charset=utf-8", "utf-8"},
      {"content-type: text/xml;charset=\"KOI8-R\"", "KOI8-R"},
      {"Content-Type: text/xml; format=flowed; CHARSET=windows-1251 ", "windows-1251"},
      {"Content-Type: text/xml; charset=", NULL},
      {"Content-Type: text/xml", NULL},
  };
  for (const auto &[line, charset] : cases) {
    SCOPED_TRACE(line);
    ScriptedServer server(ScriptedServer::kReply,
                          std::string("HTTP/1.0 200 OK\r\n") + line + "\r\n\r\n<rss/>");
    Fetch(server.Address("/feed.xml"));
    if (charset == NULL) {
      EXPECT_EQ(connection_.contentCharset, nullptr);
    } else {
      ASSERT_NE(connection_.contentCharset, nullptr);
      EXPECT_STREQ(connection_.contentCharset, charset);
    }
    URLConnectionDispose(&connection_);
    // Dispose clears contentCharset with the rest.
    ExpectClear(connection_);
  }
}

TEST_F(URLConnectionTest, ReadsStatusAndHeaderLines) {
  const std::string filler(1023 - 3, 'x');
  // kContentTypeValue ends in a blank, so "Content-Type:text/html" does not match and leaves
  // contentType NULL, while two blanks leave one in the value, " text/html". A lone \n does not
  // end the header: "\nbody\r\n" is read as a header line and the stream ends there, so the body
  // is empty. Later Location and Content-Type lines replace earlier ones, and a reply with no
  // status code gives 0 and an empty message.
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
      {"reason of several words, location whole",
       "HTTP/1.0 301 Moved Permanently\r\nServer: y\r\nLOCATION: /b;c\r\n\r\nmoved", 301,
       "Moved Permanently", NULL, "/b;c", "moved"},
      {"no blank after the colon", "HTTP/1.0 200 OK\r\nContent-Type:text/html\r\n\r\nx", 200, "OK",
       NULL, NULL, "x"},
      {"a second blank belongs to the value",
       "HTTP/1.0 200 OK\r\ncontent-type:  text/html\r\n\r\nx", 200, "OK", " text/html", NULL, "x"},
      {"empty values", "HTTP/1.0 303 See\r\nContent-Type: \r\nLocation: \r\n\r\n", 303, "See", "",
       "", ""},
      {"later lines replace earlier ones",
       "HTTP/1.0 302 Found\r\nLocation: /one\r\nContent-Type: a/b\r\nLocation: /two\r\n"
       "Content-Type: c/d\r\n\r\n",
       302, "Found", "c/d", "/two", ""},
      {"redirect without location", "HTTP/1.0 302 Found\r\nContent-Type: text/html\r\n\r\nz", 302,
       "Found", "text/html", NULL, "z"},
      {"no reason phrase", "HTTP/1.1 404\r\nContent-Type: text/html\r\n\r\nline\r\n\r\nrest", 404,
       "", "text/html", NULL, "line\r\n\r\nrest"},
      {"no header lines", "HTTP/1.0 200 OK\r\n\r\nline\r\n\r\nrest", 200, "OK", NULL, NULL,
       "line\r\n\r\nrest"},
      {"bare LF ends no header", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\nbody\r\n", 200,
       "OK", "text/plain", NULL, ""},
      {"a long line is one line", "HTTP/1.0 200 OK\r\nX: " + filler + "Location: /piece\r\n\r\nb",
       200, "OK", NULL, NULL, "b"},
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
    // responseMessage is empty rather than NULL whenever a connection was made, even with no
    // status line; only a record of an unreachable server or one disposed holds NULL there.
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
    // Each server closes after its reply, and no reply nears the default bounds, so nothing is
    // cut.
    EXPECT_EQ(URLConnectionCut(&connection_), nullptr);
    URLConnectionDispose(&connection_);
    ExpectClear(connection_);
  }
}

// The server closes before reading, yet the record counts as connected: the message is empty, not
// NULL, fullUrl is set and dataStream is open.
TEST_F(URLConnectionTest, ServerClosingAtOnceAnswersNothing) {
  ScriptedServer server(ScriptedServer::kCloseAtOnce, "");
  Fetch(server.Address("/x"));
  // Meets the server thread before the checks; the request it returns is not needed.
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
  // 8 << 20 is 8 MiB of path, far beyond what socket buffers hold, so the client is still writing
  // when the reset comes; the test passes if the process lives through the failed writes with no
  // status recorded.
  Fetch(server.Address("/" + std::string(8 << 20, 'p')));
  server.Request();
  EXPECT_EQ(connection_.responseCode, 0);
  EXPECT_STREQ(connection_.responseMessage, "");
  URLConnectionDispose(&connection_);
}

TEST_F(URLConnectionTest, UnreachableServersLeaveTheRecordClearButForWhy) {
  unsigned short refusedPort;
  // Bound with backlog -1 and so not listening: a connect to refusedPort is refused.
  int bound = ListenOnLoopback(-1, &refusedPort);
  // The .invalid names never resolve; the second, with capitals, a final dot and a port, must
  // still give "no such host".
  const struct {
    std::string address;
    const char *why;
  } cases[] = {
      {"127.0.0.1:" + std::to_string(refusedPort) + "/x", "connection refused"},
      {"nowhere.invalid/x", "no such host"},
      {"NOWHERE.INVALID.:81/x", "no such host"},
  };
  for (const auto &c : cases) {
    Fetch(c.address);
    ExpectClear(connection_);
    EXPECT_STREQ(connection_.unreached, c.why) << c.address;
    URLConnectionDispose(&connection_);
    ExpectClear(connection_);
    // Dispose clears the reason along with every other field.
    EXPECT_EQ(connection_.unreached, nullptr);
  }
  close(bound);
}

// The first Dispose leaves the record clear and Dispose does nothing to a clear record, so the
// second call must neither free nor close anything again.
TEST_F(URLConnectionTest, DisposingTwiceDoesNothingTheSecondTime) {
  ScriptedServer server(ScriptedServer::kReply, "HTTP/1.0 200 OK\r\n\r\n");
  Fetch(server.Address("/"));
  URLConnectionDispose(&connection_);
  URLConnectionDispose(&connection_);
  ExpectClear(connection_);
}

// Elapsed time on the steady clock, which changes to the system clock cannot move.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(URLConnectionTest, ServerThatNeverAnswersTimesOut) {
  // With an empty reply the server sends nothing and keeps the socket open, so the status-line
  // read meets the 0.3 s idle time-out; the 5 s ceiling shows the 30 s default did not apply.
  ScriptedServer server(ScriptedServer::kReplyThenStall, "");
  auto start = std::chrono::steady_clock::now();
  Fetch(server.Address("/slow"));
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_EQ(connection_.responseCode, 0);
  EXPECT_STREQ(connection_.responseMessage, "");
  EXPECT_STREQ(URLConnectionCut(&connection_), "no data for 0.3 s");
  URLConnectionDispose(&connection_);
}

TEST_F(URLConnectionTest, BodyThatStallsEndsAfterTheTimeOut) {
  ScriptedServer server(ScriptedServer::kReplyThenStall,
                        "HTTP/1.0 200 OK\r\nServer: t\r\n\r\npartial");
  auto start = std::chrono::steady_clock::now();
  Fetch(server.Address("/slow"));
  EXPECT_EQ(connection_.responseCode, 200);
  // The bytes already sent arrive whole before the idle time-out ends the stream.
  EXPECT_EQ(RestOf(connection_.dataStream), "partial");
  EXPECT_LT(SecondsSince(start), 5.0);
  // The Solaris build reads the body straight from the socket, unwatched.
  EXPECT_STREQ(URLConnectionCut(&connection_), kSolarisBuild ? NULL : "no data for 0.3 s");
  URLConnectionDispose(&connection_);
}

// A server that keeps the connection open after the body it named the length
// of has sent it whole: the body ends there, at once and uncut.
TEST_F(URLConnectionTest, ContentLengthEndsTheBody) {
  // In the coded case Content-Length names the compressed bytes, so the length counts the body as
  // sent, not as decoded.
  struct Case {
    const char *name;
    std::string reply;
    const char *body;
  } cases[] = {
      {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
      {"empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"coded",
       "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
           std::to_string(Compressed("squeezed", 15).size()) + "\r\n\r\n" +
           Compressed("squeezed", 15),
       "squeezed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The trailing bytes are sent on purpose: the stream must stop at the named length without
    // waiting for them or for a close, which the ceiling of 0.8 × 300 ms = 240 ms checks, as
    // waiting out the idle time-out would take 300 ms.
    ScriptedServer server(ScriptedServer::kReplyThenStall, c.reply + "trailing bytes");
    auto start = std::chrono::steady_clock::now();
    Fetch(server.Address("/kept-open"));
    EXPECT_EQ(connection_.responseCode, 200);
    EXPECT_EQ(RestOf(connection_.dataStream), c.body);
    EXPECT_LT(SecondsSince(start), kTestTimeoutMillis / 1000.0 * 0.8);
    EXPECT_EQ(URLConnectionCut(&connection_), nullptr);
    EXPECT_EQ(URLConnectionDecodingFault(&connection_), nullptr);
    URLConnectionDispose(&connection_);
  }
}

// Bounds small enough to reach at once; the time-out stays kTestTimeoutMillis.
constexpr ResponseBounds kTestBounds = {1024, 4096, 1500};

// Bounds go in after the base SetUp and come out before the base TearDown. With kTestBounds the
// cut messages read "header longer than 1024 bytes", "body longer than 4096 bytes" and "answer
// took longer than 1.5 s".
class BoundedURLConnectionTest : public URLConnectionTest {
 protected:
  void SetUp() override {
    URLConnectionTest::SetUp();
    URLConnectionSetBoundsForTesting(&kTestBounds);
  }
  void TearDown() override {
    URLConnectionSetBoundsForTesting(NULL);
    URLConnectionTest::TearDown();
  }
};

// A header of n bytes, status line and final empty line included, that sets
// the content type.
std::string HeaderOf(size_t n) {
  // start is 20 bytes and end 30, so n must be at least 50; HeaderOf(1024) pads the X line with
  // 974 h and HeaderOf(100) with 50.
  const std::string start = "HTTP/1.0 200 OK\r\nX: ";
  const std::string end = "\r\nContent-Type: text/plain\r\n\r\n";
  return start + std::string(n - start.size() - end.size(), 'h') + end;
}

TEST_F(BoundedURLConnectionTest, AnswersUpToTheBoundsAreWholeAndLongerOnesCut) {
  if (kSolarisBuild) GTEST_SKIP() << "the Solaris build bounds answers by the idle time-out alone";
  const std::string fullBody(4096, 'b');
  // At exactly 1024 and 4096 bytes nothing is cut; one byte more of body yields 4096 and a cut. In
  // a 1025-byte header the Content-Type line still lies inside the bound and is kept, but the
  // header's end falls past it, so the body is empty. The bare line ends after the status line
  // count as header bytes.
  struct Case {
    const char *name;
    std::string reply;
    const char *contentType;
    std::string body;
    const char *cut;
  } cases[] = {
      {"header and body each at their bound", HeaderOf(1024) + fullBody, "text/plain", fullBody,
       NULL},
      {"a body one byte too long", HeaderOf(100) + fullBody + "x", "text/plain", fullBody,
       "body longer than 4096 bytes"},
      {"a header one byte too long", HeaderOf(1025) + "body", "text/plain", "",
       "header longer than 1024 bytes"},
      {"a header cut inside a line",
       "HTTP/1.0 200 OK\r\nX: " + std::string(2000, 'h') + "\r\n\r\nbody", NULL, "",
       "header longer than 1024 bytes"},
      {"white space after the status line counts as header",
       "HTTP/1.0 200 OK\r\n" + std::string(2000, '\n') + "body", NULL, "",
       "header longer than 1024 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ScriptedServer::kReply, c.reply);
    Fetch(server.Address("/doc"));
    EXPECT_EQ(connection_.responseCode, 200);
    if (c.contentType == NULL) {
      EXPECT_EQ(connection_.contentType, nullptr);
    } else {
      EXPECT_STREQ(connection_.contentType, c.contentType);
    }
    ASSERT_NE(connection_.dataStream, nullptr);
    EXPECT_EQ(RestOf(connection_.dataStream), c.body);
    if (c.cut == NULL) {
      EXPECT_EQ(URLConnectionCut(&connection_), nullptr);
    } else {
      EXPECT_STREQ(URLConnectionCut(&connection_), c.cut);
    }
    URLConnectionDispose(&connection_);
  }
}

// A small coded answer must not unpack without limit, nor endless framing run on.
TEST_F(BoundedURLConnectionTest, CodedBodiesAreHeldToTheBodyBound) {
  const std::string zeros(1 << 20, '\0');
  const std::string exact(4096, 'e');
  // A megabyte of zeros compresses small but stops at 4096 decoded bytes with a cut; 4096 bytes
  // decoding to exactly the bound are not cut. The 8000-byte chunk extension passes the body's
  // bound as sent before any byte decodes, so nothing comes out.
  struct Case {
    const char *name;
    std::string header;
    std::string body;
    size_t decodedLength;
    const char *cut;
  } cases[] = {
      {"a gzip bomb", "Content-Encoding: gzip\r\n", Compressed(zeros, 15 + 16), 4096,
       "body longer than 4096 bytes"},
      {"a deflate body at the bound", "Content-Encoding: deflate\r\n", Compressed(exact, 15), 4096,
       NULL},
      {"an endless chunk extension", "Transfer-Encoding: chunked\r\n",
       "1;" + std::string(8000, 'x') + "\r\na\r\n0\r\n\r\n", 0, "body longer than 4096 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ScriptedServer::kReply,
                          "HTTP/1.1 200 OK\r\n" + c.header + "\r\n" + c.body);
    Fetch(server.Address("/bomb"));
    ASSERT_NE(connection_.dataStream, nullptr);
    // Only sizes are compared; being cut by a bound is not a decoding fault, so the fault stays
    // NULL even for the bomb.
    EXPECT_EQ(RestOf(connection_.dataStream).size(), c.decodedLength);
    EXPECT_EQ(URLConnectionDecodingFault(&connection_), nullptr);
    if (c.cut == NULL) {
      EXPECT_EQ(URLConnectionCut(&connection_), nullptr);
    } else {
      EXPECT_STREQ(URLConnectionCut(&connection_), c.cut);
    }
    URLConnectionDispose(&connection_);
  }
}

// Servers that never stop: each answer ends in bounded time, cut where it
// stands, and reads nothing more once it has ended.
TEST_F(BoundedURLConnectionTest, EndlessAnswersAreCut) {
  if (kSolarisBuild) GTEST_SKIP() << "the Solaris build bounds answers by the idle time-out alone";
  // bodyLength -1 skips the length check for dripped bodies, whose length depends on timing;
  // atLeastSeconds is the least time a case may take, 1.4 for drips, which the 50 ms pace keeps
  // inside the idle time-out so that only the 1.5 s total can end them.
  struct Case {
    const char *name;
    ScriptedServer::Behaviour behaviour;
    std::string reply;
    std::string filler;
    int bodyLength;  // -1: whatever came in time
    const char *cut;
    double atLeastSeconds;
  } cases[] = {
      {"endless body", ScriptedServer::kReplyThenFlood, "HTTP/1.0 200 OK\r\nServer: t\r\n\r\n",
       "lantern ", 4096, "body longer than 4096 bytes", 0},
      {"endless header", ScriptedServer::kReplyThenFlood, "HTTP/1.0 200 OK\r\n", "X-More: yes\r\n",
       0, "header longer than 1024 bytes", 0},
      {"endless line of the header", ScriptedServer::kReplyThenFlood,
       "HTTP/1.0 200 OK\r\nX: ", "hhhh", 0, "header longer than 1024 bytes", 0},
      {"body that drips", ScriptedServer::kReplyThenDrip, "HTTP/1.0 200 OK\r\nServer: t\r\n\r\n",
       "word ", -1, "answer took longer than 1.5 s", 1.4},
      {"header that drips", ScriptedServer::kReplyThenDrip, "HTTP/1.0 200 OK\r\n",
       "X-More: yes\r\n", 0, "answer took longer than 1.5 s", 1.4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.behaviour, c.reply, c.filler);
    auto start = std::chrono::steady_clock::now();
    Fetch(server.Address("/endless"));
    EXPECT_EQ(connection_.responseCode, 200);
    ASSERT_NE(connection_.dataStream, nullptr);
    std::string body = RestOf(connection_.dataStream);
    if (c.bodyLength >= 0) {
      EXPECT_EQ(body.size(), static_cast<size_t>(c.bodyLength));
    }
    // A further read after EOF must also give EOF at once, reading nothing more from a server that
    // is still sending.
    EXPECT_EQ(getc(connection_.dataStream), EOF);
    double elapsed = SecondsSince(start);
    EXPECT_GE(elapsed, c.atLeastSeconds);
    // 3 s is well past the 1.5 s total yet far below the server's one-minute stop.
    EXPECT_LT(elapsed, 3.0);
    EXPECT_STREQ(URLConnectionCut(&connection_), c.cut);
    URLConnectionDispose(&connection_);
  }
}

// The status line, then silence: one time-out ends the header and the body
// with it, rather than one for each.
TEST_F(BoundedURLConnectionTest, SilenceAfterTheStatusLineCostsOneTimeOut) {
  // The header and body reads share one idle wait: the window of 0.27 s to 0.45 s, 0.9 and 1.5
  // times 300 ms, rules out two 300 ms waits in a row.
  ScriptedServer server(ScriptedServer::kReplyThenStall, "HTTP/1.0 200 OK\r\n");
  auto start = std::chrono::steady_clock::now();
  Fetch(server.Address("/silent"));
  EXPECT_EQ(connection_.responseCode, 200);
  EXPECT_EQ(RestOf(connection_.dataStream), "");
  double elapsed = SecondsSince(start);
  EXPECT_GE(elapsed, kTestTimeoutMillis / 1000.0 * 0.9);
  EXPECT_LT(elapsed, kTestTimeoutMillis / 1000.0 * 1.5);
  EXPECT_STREQ(URLConnectionCut(&connection_), "no data for 0.3 s");
  URLConnectionDispose(&connection_);
}

// A server that answers the TLS handshake a byte at a time, each well within the
// idle time-out (the start of a record that never completes): the handshake
// ends at the answer's total limit, as a failed secure connection.
TEST_F(BoundedURLConnectionTest, TrickledHandshakeEndsAtTheTotalLimit) {
  if (kSolarisBuild) GTEST_SKIP() << "the Solaris build fetches http:// addresses only";
  // These five bytes and then 4096 filler bytes are dripped in a cycle, one every 50 ms, so the
  // handshake always has data within the idle time-out and only the 1.5 s total can end it,
  // between 1.35 s and 2.5 s.
  const std::string recordStart("\x16\x03\x03\x40\x00", 5);
  ScriptedServer server(ScriptedServer::kDripAtOnce, "", recordStart + std::string(4096, 'x'));
  auto start = std::chrono::steady_clock::now();
  Fetch("https://" + server.Address("/secure"));
  double elapsed = SecondsSince(start);
  EXPECT_GE(elapsed, kTestBounds.totalMillis / 1000.0 * 0.9);
  EXPECT_LT(elapsed, kTestBounds.totalMillis / 1000.0 + 1.0);
  EXPECT_EQ(connection_.responseCode, 0);
  ASSERT_NE(connection_.secureFailure, nullptr);
  EXPECT_STREQ(connection_.secureFailure,
               "TLS handshake failed: not done within the answer's time");
  URLConnectionDispose(&connection_);
}

// A server that never ends the framing of a chunked body, so that nothing is
// ever decoded: the bytes it sends count down to the body's bound.
TEST_F(BoundedURLConnectionTest, EndlessFramingMeetsTheRawBound) {
  if (kSolarisBuild) GTEST_SKIP() << "the Solaris build bounds answers by the idle time-out alone";
  // The reply leaves a chunk header open after "1;", and each 1000-byte filler lengthens an
  // extension that never ends, so nothing decodes; with the 2 bytes of "1;" the fifth filler takes
  // the body past 4096 bytes, well before 0.7 × 1.5 s = 1.05 s.
  ScriptedServer server(ScriptedServer::kReplyPauseFlood,
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;",
                        std::string(1000, 'x'));
  auto start = std::chrono::steady_clock::now();
  Fetch(server.Address("/framing"));
  ASSERT_NE(connection_.dataStream, nullptr);
  EXPECT_EQ(RestOf(connection_.dataStream), "");
  EXPECT_LT(SecondsSince(start), kTestBounds.totalMillis / 1000.0 * 0.7);
  EXPECT_STREQ(URLConnectionCut(&connection_), "body longer than 4096 bytes");
  URLConnectionDispose(&connection_);
}

// Fills the accept queue of a listener that accepts nothing, so that a further
// connect waits for the client's first SYN retransmission (a second on Linux).
std::vector<int> FillAcceptQueue(unsigned short port) {
  // The two nonblocking connects start without waiting for an answer; they must stay open to keep
  // the queue full, so callers close them only after their fetch.
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  std::vector<int> queued(2);
  for (int &sock : queued) {
    sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address));
  }
  return queued;
}

// The answer's time runs from before the connect: a connect that waits for most
// of it, then a handshake that trickles, end together at the total limit.
TEST_F(BoundedURLConnectionTest, SlowConnectCountsTowardsTheTotalLimit) {
  if (kSolarisBuild) GTEST_SKIP() << "the Solaris build fetches http:// addresses only";
  // Raising the connect and idle time-outs to 2 s leaves the 1.5 s total as the only limit that
  // can end the fetch in time.
  URLConnectionSetTimeoutForTesting(2000);
  unsigned short port;
  int listener = ListenOnLoopback(0, &port);
  std::vector<int> queued = FillAcceptQueue(port);
  // From half a second on, every connection is accepted and sent the start of a
  // TLS record that never completes, a byte at a time.
  std::thread server([listener] {
    // For half a second the full queue makes the fetch's connect wait; then the loop accepts every
    // pending connection, the two queued ones and the fetch's, and sends each open socket one byte
    // of the cycle every 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string drip = std::string("\x16\x03\x03\x40\x00", 5) + std::string(4096, 'x');
    std::vector<std::pair<int, size_t>> accepted;  // each socket and its next byte
    auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < stop) {
      struct pollfd waiting = {listener, POLLIN, 0};
      if (poll(&waiting, 1, 0) == 1) accepted.emplace_back(accept(listener, NULL, NULL), 0);
      bool anyOpen = false;
      for (auto &[sock, next] : accepted) {
        // next++ steps each socket through drip in a cycle; a failed send means its peer has gone,
        // so the socket is closed and marked -1, and skipped from then on.
        if (sock != -1 && send(sock, &drip[next++ % drip.size()], 1, MSG_NOSIGNAL) != 1) {
          close(sock);
          sock = -1;
        }
        anyOpen = anyOpen || sock != -1;
      }
      // Three accepted sockets, all closed by their peers, means the fetch and both queued
      // connects have ended, so the server stops before its five seconds.
      if (!anyOpen && accepted.size() >= 3) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(ScriptedServer::kDripMillis));
    }
    for (auto &[sock, next] : accepted) {
      if (sock != -1) close(sock);
    }
  });
  auto start = std::chrono::steady_clock::now();
  Fetch("https://127.0.0.1:" + std::to_string(port) + "/slow-connect");
  double elapsed = SecondsSince(start);
  for (int sock : queued) close(sock);
  server.join();
  close(listener);
  EXPECT_EQ(connection_.responseCode, 0);
  ASSERT_NE(connection_.secureFailure, nullptr);
  EXPECT_STREQ(connection_.secureFailure,
               "TLS handshake failed: not done within the answer's time");
  EXPECT_GE(elapsed, kTestBounds.totalMillis / 1000.0 * 0.9);
  // The ceiling of 1.9 s, 0.4 s past the total, shows the connect's wait counted against the total
  // instead of the total starting at the handshake.
  EXPECT_LT(elapsed, kTestBounds.totalMillis / 1000.0 + 0.4);
  URLConnectionDispose(&connection_);
}

// A deadline that has passed leaves no time to wait, never a wait without end:
// poll() takes a negative wait as "forever".
TEST(DeadlineTest, WaitsNeverGoNegative) {
  // A deadline 5 s past gives 0, never a negative wait; a deadline a minute away is capped at the
  // 300 ms given; one 100 ms away gives between 0 and 100.
  struct timespec passed = DeadlineAfter(0);
  passed.tv_sec -= 5;
  EXPECT_EQ(WaitMillis(passed, 300), 0);
  EXPECT_EQ(WaitMillis(DeadlineAfter(60000), 300), 300);
  int soon = WaitMillis(DeadlineAfter(100), 300);
  EXPECT_GE(soon, 0);
  EXPECT_LE(soon, 100);
}

// A server that accepts nothing and an answer whose time has already run out:
// the connect gives up at once.
TEST_F(URLConnectionTest, ConnectAfterTheDeadlineGivesUpAtOnce) {
  // A 1 ms total is spent before the connect could succeed, so the fetch must give up far short of
  // the 5 s connect time-out and leave the record clear. This fixture has no bounds of its own, so
  // the test restores them at its end.
  const ResponseBounds spent = {1024, 4096, 1};
  URLConnectionSetBoundsForTesting(&spent);
  URLConnectionSetTimeoutForTesting(5000);
  unsigned short port;
  int listener = ListenOnLoopback(0, &port);
  std::vector<int> queued = FillAcceptQueue(port);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto start = std::chrono::steady_clock::now();
  Fetch("127.0.0.1:" + std::to_string(port) + "/late");
  EXPECT_LT(SecondsSince(start), 0.5);
  ExpectClear(connection_);
  for (int sock : queued) close(sock);
  close(listener);
  URLConnectionSetBoundsForTesting(NULL);
}

TEST_F(URLConnectionTest, ServerThatNeverAcceptsTimesOut) {
  // A listener whose queue is full drops further connection requests, so the
  // connect waits for the time-out.
  unsigned short port;
  // With the queue full the connect waits the whole 300 ms connect time-out, so at least 0.27 s
  // passes before unreached reads "timed out".
  int listener = ListenOnLoopback(0, &port);
  std::vector<int> queued = FillAcceptQueue(port);
  auto start = std::chrono::steady_clock::now();
  Fetch("127.0.0.1:" + std::to_string(port) + "/x");
  double elapsed = SecondsSince(start);
  ExpectClear(connection_);
  EXPECT_STREQ(connection_.unreached, "timed out");
  EXPECT_GE(elapsed, kTestTimeoutMillis / 1000.0 * 0.9);
  EXPECT_LT(elapsed, 5.0);
  for (int sock : queued) close(sock);
  close(listener);
}

}  // namespace
