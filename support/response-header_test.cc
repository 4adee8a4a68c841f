/*
 * Feeds each answer to ResponseHeaderReader one byte at a time through ReadHeader. ReadHeader
 * stops at the first false from take and calls finish only when the answer ran out while the
 * header was still wanted. It returns the untaken bytes as rest, so each case can check that the
 * reader stops right after the header's final line. Three tables cover what is read, what is
 * refused and which Content-Length is kept.
 */
#include "support/response-header.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// What reading an answer's first bytes gives.
struct Read {
  ResponseHeader header;
  std::string refusal;
  std::string rest;  // the bytes after the header, never taken
};

Read ReadHeader(const std::string &answer) {
  ResponseHeaderReader reader;
  size_t taken = 0;
  bool wanted = true;
  while (wanted && taken < answer.size()) wanted = reader.take(answer[taken++]);
  if (wanted) reader.finish();
  return Read{reader.header(), reader.refusal(), answer.substr(taken)};
}

TEST(ResponseHeaderReaderTest, ReadsStatusAndHeaderLinesByTheRules) {
  // 3 bytes of "X: ", 1018 of x and CRLF make 1023; the assert fails if an edit changes that sum.
  const std::string line1023 = "X: " + std::string(1018, 'x') + "\r\n";
  ASSERT_EQ(line1023.size(), 1023u);
  // Some rows trace paths through take. In "bare LF ends no header" the lone LF is an empty line
  // passed over, so "body\r\n" is read as a header line and finish ends the header, leaving rest
  // empty. In "a final line with text before its LF" the CR opens the final line, and "junk" is
  // dropped up to its LF. In "no status code" "hello" is taken as the version word and its CR
  // skips to the line's end, so the code stays 0.
  struct Case {
    const char *name;
    std::string answer;
    int code;
    const char *reason;
    const char *contentType;  // NULL: none
    const char *location;     // NULL: none
    bool chunked;
    ContentCoding content;
    const char *rest;
  } cases[] = {
      {"no reason phrase, Location first", "HTTP/1.1 302\r\nLocation: /next\r\n\r\nbody", 302, "",
       NULL, "/next", false, kContentIdentity, "body"},
      {"no reason phrase, codings first",
       "HTTP/1.1 200\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\nb", 200, "",
       NULL, NULL, true, kContentGzip, "b"},
      {"a line of 1023 bytes is one line",
       "HTTP/1.0 200 OK\r\n" + line1023 + "Content-Encoding: gzip\r\n\r\nb", 200, "OK", NULL, NULL,
       false, kContentGzip, "b"},
      {"Location whole, ';' and query included",
       "HTTP/1.0 301 Moved Permanently\r\nLOCATION: /list.txt;v=1?a=b\r\n\r\n", 301,
       "Moved Permanently", NULL, "/list.txt;v=1?a=b", false, kContentIdentity, ""},
      {"content type without its parameters",
       "HTTP/1.0 200 OK\r\ncontent-type: text/xml; charset=utf-8\r\n\r\n<rss/>", 200, "OK",
       "text/xml", NULL, false, kContentIdentity, "<rss/>"},
      {"no blank after the colon is no content type",
       "HTTP/1.0 200 OK\r\nContent-Type:text/html\r\n\r\nx", 200, "OK", NULL, NULL, false,
       kContentIdentity, "x"},
      {"a second blank belongs to the value", "HTTP/1.0 200 OK\r\nContent-Type:  a/b\r\n\r\n", 200,
       "OK", " a/b", NULL, false, kContentIdentity, ""},
      {"later lines replace earlier ones",
       "HTTP/1.0 302 Found\r\nLocation: /one\r\nLocation: /two\r\n\r\n", 302, "Found", NULL, "/two",
       false, kContentIdentity, ""},
      {"a continuation line joins with one blank",
       "HTTP/1.0 302 Found\r\nLocation: /a\r\n \t b\r\nServer: s\r\n\r\n", 302, "Found", NULL,
       "/a b", false, kContentIdentity, ""},
      {"a continuation line with nothing before it is passed over",
       "HTTP/1.0 200 OK\r\n Location: /x\r\n\r\n", 200, "OK", NULL, NULL, false, kContentIdentity,
       ""},
      {"digits run into the phrase", "HTTP/1.0 200OK\r\n\r\n", 200, "OK", NULL, NULL, false,
       kContentIdentity, ""},
      {"control characters of the phrase become blanks", "HTTP/1.0 404 Not\x1b[2JFound\r\n\r\n",
       404, "Not [2JFound", NULL, NULL, false, kContentIdentity, ""},
      {"blank lines before the status line", "\r\n\r\nHTTP/1.0 204 None\r\n\r\n", 204, "None", NULL,
       NULL, false, kContentIdentity, ""},
      {"no status code", "hello\r\n\r\nbody", 0, "", NULL, NULL, false, kContentIdentity, "body"},
      {"bare LF ends no header", "HTTP/1.0 200 OK\r\nContent-Type: a/b\r\n\nbody\r\n", 200, "OK",
       "a/b", NULL, false, kContentIdentity, ""},
      {"the stream ends inside a line", "HTTP/1.0 302 Found\r\nLocation: /x", 302, "Found", NULL,
       "/x", false, kContentIdentity, ""},
      {"a final line with text before its LF", "HTTP/1.0 200 OK\r\n\rjunk\nbody", 200, "OK", NULL,
       NULL, false, kContentIdentity, "body"},
      {"nothing at all", "", 0, "", NULL, NULL, false, kContentIdentity, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Read read = ReadHeader(c.answer);
    EXPECT_EQ(read.refusal, "");
    EXPECT_EQ(read.header.code, c.code);
    EXPECT_EQ(read.header.reason, c.reason);
    EXPECT_EQ(read.header.hasContentType, c.contentType != NULL);
    if (c.contentType != NULL) {
      EXPECT_EQ(read.header.contentType, c.contentType);
    }
    EXPECT_EQ(read.header.hasLocation, c.location != NULL);
    if (c.location != NULL) {
      EXPECT_EQ(read.header.location, c.location);
    }
    EXPECT_EQ(read.header.coding.chunked, c.chunked);
    EXPECT_EQ(read.header.coding.content, c.content);
    EXPECT_EQ(read.rest, c.rest);
  }
}

TEST(ResponseHeaderReaderTest, RefusesWhatCannotBeReadWhole) {
  const std::string longest(kMaxHeaderLineBytes, 'l');
  const char *tooLong = "header line longer than 65536 bytes";
  // "Location: /" is 11 bytes, so the first row's line is 11 + 65523 + 2 = 65536 bytes, exactly
  // kMaxHeaderLineBytes, and is kept; the second row's line is 13 bytes longer. In the
  // continuation row each line alone is 65439 bytes, under the bound, but joined to "Location: /a"
  // the pending line reaches 12 + 1 + 65436 + 1 + 65436 bytes and endLine refuses it.
  struct Case {
    const char *name;
    std::string answer;
    const char *refusal;  // "" for none
    bool hasLocation;
  } cases[] = {
      {"a line at the bound", "HTTP/1.0 302 Found\r\nLocation: /" + longest.substr(13) + "\r\n\r\n",
       "", true},
      {"a Location past the bound", "HTTP/1.0 302 Found\r\nLocation: /" + longest + "\r\n\r\n",
       tooLong, false},
      {"a status line past the bound", "HTTP/1.0 200 " + longest + "\r\n\r\n", tooLong, false},
      {"continuations past the bound",
       "HTTP/1.0 302 Found\r\nLocation: /a\r\n " + longest.substr(100) + "\r\n " +
           longest.substr(100) + "\r\n\r\n",
       tooLong, false},
      {"a raw CR in a Location", "HTTP/1.0 302 Found\r\nLocation: /a\rX-Injected: yes\r\n\r\n",
       "Location holds a control character", false},
      {"a NUL in a Location", std::string("HTTP/1.0 302 Found\r\nLocation: /a\0b\r\n\r\n", 38),
       "Location holds a control character", false},
      {"a tab in a Location", "HTTP/1.0 302 Found\r\nLocation: /a\tb\r\n\r\n",
       "Location holds a control character", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Read read = ReadHeader(c.answer);
    EXPECT_EQ(read.refusal, c.refusal);
    EXPECT_EQ(read.header.hasLocation, c.hasLocation);
    // Only a sound header is checked for stopping at its end; a refusal stops take partway through
    // the answer and leaves bytes behind.
    if (c.refusal[0] == '\0') {
      EXPECT_EQ(read.rest, "");
    }
  }
}

// RFC 9112, section 6.3: only a length that can be trusted ends the body.
TEST(ResponseHeaderReaderTest, TakesOnlyAValidContentLength) {
  // The rows that give -1 each take a rejection path of keepContentLength or complete. "-1" and an
  // empty value have no leading digit, "0x10" and "7, 7" leave text after the digits, and the
  // 20-digit value exceeds 15 digits. 7 then 8 conflict, and a chunked coding drops even a valid
  // length.
  struct Case {
    const char *lines;
    long long length;
  } cases[] = {
      {"Content-Length: 12\r\n", 12},
      {"content-length:0\r\n", 0},
      {"Content-Length: \t 7 \r\n", 7},
      {"Content-Length: 7\r\nContent-Length: 7\r\n", 7},
      {"Content-Length: 7\r\nContent-Length: 8\r\n", -1},
      {"Content-Length: 7, 7\r\n", -1},
      {"Content-Length: -1\r\n", -1},
      {"Content-Length: 0x10\r\n", -1},
      {"Content-Length: \r\n", -1},
      {"Content-Length: 99999999999999999999\r\n", -1},
      {"Content-Length: 12\r\nTransfer-Encoding: chunked\r\n", -1},
      {"Server: s\r\n", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    // The final CRLF is the empty line that ends the header, so complete runs inside take rather
    // than through finish.
    Read read = ReadHeader(std::string("HTTP/1.1 200 OK\r\n") + c.lines + "\r\n");
    EXPECT_EQ(read.header.contentLength, c.length);
  }
}

}  // namespace
