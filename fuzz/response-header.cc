// The HTTP response header reader: any bytes as an answer. The reader must stop
// at the end of the header or at a refusal and take nothing after; a header read
// whole must end with the line that begins with CR; no kept text may hold a
// control character; and the Location kept must be the last Location line,
// continuation lines joined, as splitting the header into lines step by step on
// strings gives.
#include "support/response-header.h"

#include <stddef.h>
#include <stdint.h>
#include <strings.h>

#include <string>
#include <vector>

#include "fuzz/fuzz-support.h"

namespace {

bool holdsControl(const std::string &text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// The lines of header, each without its LF and a CR before it; the last may
// lack its LF.
std::vector<std::string> linesOf(const std::string &header) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find('\n', start);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The Location that header lines give: the last one, continuations joined.
bool lastLocation(const std::string &header, std::string *location) {
  std::vector<std::string> lines = linesOf(header);
  size_t first = 0;
  // Blank lines before the status line, then the status line itself.
  while (first < lines.size() && lines[first].find_first_not_of(" \t\r\v\f") == std::string::npos) {
    first++;
  }
  bool found = false;
  std::string pending;
  auto settle = [&]() {
    if (pending.size() >= 10 && strncasecmp(pending.c_str(), "Location: ", 10) == 0) {
      *location = pending.substr(10);
      found = true;
    }
  };
  for (size_t i = first + 1; i < lines.size(); i++) {
    const std::string &line = lines[i];
    if (!line.empty() && line[0] == '\r') break;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (pending.empty()) continue;
      size_t start = line.find_first_not_of(" \t");
      pending += ' ';
      if (start != std::string::npos) pending += line.substr(start);
      continue;
    }
    settle();
    pending = line;
  }
  settle();
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string answer(reinterpret_cast<const char *>(data), size);
  ResponseHeaderReader reader;
  size_t taken = 0;
  bool wanted = true;
  while (wanted && taken < answer.size()) wanted = reader.take(answer[taken++]);
  if (!wanted && reader.take('x')) fuzzFault("took a byte after the header ended");
  if (wanted) reader.finish();
  const ResponseHeader &header = reader.header();
  std::string read = answer.substr(0, taken);
  if (holdsControl(header.reason)) fuzzFault("reason phrase with a control character");
  if (header.hasLocation && holdsControl(header.location)) fuzzFault("Location with a control");
  if (header.coding.chunked && header.contentLength != -1) fuzzFault("length of a chunked body");
  if (!reader.refusal().empty()) return 0;
  if (!wanted) {
    size_t lineStart = read.rfind('\n', read.size() - 2);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    if (read.back() != '\n' || read[lineStart] != '\r') fuzzFault("header ended mid-line");
  }
  std::string expected;
  bool hasExpected = lastLocation(read, &expected);
  if (hasExpected != header.hasLocation) fuzzFault("Location found or lost");
  if (hasExpected && expected != header.location) {
    fuzzFault("Location \"" + header.location + "\" for \"" + expected + "\"");
  }
  return 0;
}
