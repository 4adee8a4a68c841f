#include "grammar/terminal-columns.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

static const size_t kLongestSequence = 4;  // bytes of one character in UTF-8

static size_t columnsOf(UChar32 c) {
  int8_t category = u_charType(c);
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK) return 0;
  int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

size_t terminalColumns(const std::string &text) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.data());
  size_t columns = 0;
  for (size_t at = 0; at < text.size();) {
    if (bytes[at] < 0x80) {
      columns++;
      at++;
      continue;
    }
    // Decoded one character at a time, so that a text of any length fits ICU's
    // 32-bit offsets.
    int32_t window = static_cast<int32_t>(std::min(text.size() - at, kLongestSequence));
    int32_t used = 0;
    UChar32 c;
    U8_NEXT(bytes + at, used, window, c);
    columns += c < 0 ? 1 : columnsOf(c);
    at += static_cast<size_t>(used);
  }
  return columns;
}
