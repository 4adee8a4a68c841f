#include "news/character-references.h"

#include <string.h>
#include <unicode/utf8.h>

namespace {

// "&#x10FFFF;" and "&hellip;" fit; a longer reference is none.
constexpr size_t kLongestReference = 12;

// The code point of a character reference's digits, or -1.
long ReferenceCodePoint(const char *digits, const char *end) {
  bool hex = digits < end && (*digits == 'x' || *digits == 'X');
  if (hex) digits++;
  if (digits == end || end - digits > 8) return -1;
  long value = 0;
  for (const char *p = digits; p < end; p++) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (hex && (*p | 0x20) >= 'a' && (*p | 0x20) <= 'f') {
      digit = (*p | 0x20) - 'a' + 10;
    } else {
      return -1;
    }
    value = value * (hex ? 16 : 10) + digit;
  }
  return value;
}

// The character that a named or numeric reference (without '&' and ';')
// stands for, or -1 when it is not one.
long ReferencedCharacter(const char *name, const char *end) {
  static const struct {
    const char *name;
    long character;
  } kNamed[] = {{"lt", '<'},        {"gt", '>'},       {"amp", '&'},      {"quot", '"'},
                {"apos", '\''},     {"nbsp", ' '},     {"ndash", 0x2013}, {"mdash", 0x2014},
                {"lsquo", 0x2018},  {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
                {"hellip", 0x2026}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"copy", 0xA9},
                {"eacute", 0xE9},   {"egrave", 0xE8},  {"agrave", 0xE0},  {"uuml", 0xFC},
                {"ouml", 0xF6},     {"auml", 0xE4},    {"szlig", 0xDF},   {"ccedil", 0xE7}};
  if (name < end && *name == '#') return ReferenceCodePoint(name + 1, end);
  for (const auto &named : kNamed) {
    if (strlen(named.name) == static_cast<size_t>(end - name) &&
        memcmp(named.name, name, end - name) == 0) {
      return named.character;
    }
  }
  return -1;
}

}  // namespace

// A reference never takes fewer bytes than its character in UTF-8.
void DecodeCharacterReferences(char *text) {
  char *out = text;
  for (const char *in = text; *in != '\0';) {
    const char *semicolon =
        *in == '&' ? static_cast<const char *>(memchr(in, ';', strnlen(in, kLongestReference)))
                   : NULL;
    long character = semicolon == NULL ? -1 : ReferencedCharacter(in + 1, semicolon);
    if (character < 0) {
      *out++ = *in++;
      continue;
    }
    if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
      character = 0xFFFD;
    }
    int32_t length = 0;
    U8_APPEND_UNSAFE(out, length, static_cast<UChar32>(character));
    out += length;
    in = semicolon + 1;
  }
  *out = '\0';
}
