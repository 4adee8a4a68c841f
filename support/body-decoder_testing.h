// Bodies as servers code them, for the tests of the code that decodes them.
#ifndef SUPPORT_BODY_DECODER_TESTING_H_
#define SUPPORT_BODY_DECODER_TESTING_H_

#include <stdio.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

// data compressed by zlib with windowBits: 15 + 16 for gzip, 15 for the zlib
// wrapping, -15 for raw deflate.
inline std::string Compressed(const std::string &data, int windowBits) {
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// data in chunks of the given sizes, the rest in one more, then the last chunk.
inline std::string Chunked(const std::string &data, const std::vector<size_t> &sizes) {
  std::string out;
  size_t at = 0;
  char line[32];
  for (size_t i = 0; at < data.size(); i++) {
    size_t size = i < sizes.size() ? std::min(sizes[i], data.size() - at) : data.size() - at;
    if (size == 0) continue;
    snprintf(line, sizeof line, "%zx\r\n", size);
    out += line + data.substr(at, size) + "\r\n";
    at += size;
  }
  return out + "0\r\n\r\n";
}

#endif  // SUPPORT_BODY_DECODER_TESTING_H_
