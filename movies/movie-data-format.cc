/*
 * Implements the bounds-checked reads of DataBytes: each read first checks with holds(), then
 * decodes bytes in the window's byte order. Also provides the matching encoder for writers and the
 * exit used when data would lead outside a file.
 */
#include "movies/movie-data-format.h"

#include <stdlib.h>
#include <string.h>

#include <iostream>

uint32_t DataBytes::decode(int64_t position, int width) const {
  uint32_t value = 0;
  for (int i = 0; i < width; i++) {
    // Big-endian takes bytes first to last, little-endian last to first. For example,
    // little-endian bytes 01 00 at width 2 give 0x0001.
    int byteIndex = order_ == ByteOrder::kBigEndian ? i : width - 1 - i;
    value = value << 8 | data_[position + byteIndex];
  }
  return value;
}

bool DataBytes::readInt32(int64_t position, int32_t *value) const {
  if (!holds(position, 4)) return false;
  *value = static_cast<int32_t>(decode(position, 4));
  return true;
}

bool DataBytes::readInt16(int64_t position, int16_t *value) const {
  if (!holds(position, 2)) return false;
  *value = static_cast<int16_t>(decode(position, 2));
  return true;
}

bool DataBytes::readByte(int64_t position, unsigned char *value) const {
  if (!holds(position, 1)) return false;
  *value = data_[position];
  return true;
}

bool DataBytes::readText(int64_t position, std::string_view *text) const {
  if (!holds(position, 1)) return false;
  const unsigned char *start = data_ + position;
  // holds(position, 1) made position below size_, so the search length is at least 1 and stops at
  // the window's end.
  const void *nul = memchr(start, '\0', size_ - position);
  if (nul == nullptr) return false;
  *text = std::string_view(reinterpret_cast<const char *>(start),
                           static_cast<const unsigned char *>(nul) - start);
  return true;
}

void encodeInteger(uint32_t value, int width, ByteOrder order, unsigned char *out) {
  for (int i = 0; i < width; i++) {
    // Byte i of the value, counted from the least significant, goes to the position the order
    // gives it.
    int byteIndex = order == ByteOrder::kBigEndian ? width - 1 - i : i;
    out[byteIndex] = static_cast<unsigned char>(value >> (8 * i));
  }
}

void exitOnDamagedData(const std::string &path, const char *what, int64_t position) {
  std::cerr << "Damaged movie data file " << path << ": the " << what << " at byte " << position
            << " lies outside the file" << std::endl;
  exit(1);
}
