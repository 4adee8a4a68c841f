#include "support/text-fold.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

// Marks go after decomposition, Latin-ASCII spells the letters that have no
// decomposition ("ø", "ł", "æ"), and case folding after lowering joins the few
// lower-case forms that lowering keeps apart (final sigma).
static const char kFoldRules[] = "NFD; [:Nonspacing Mark:] Remove; Latin-ASCII; Lower; NFC";

TextFolder::TextFolder() = default;

TextFolder::~TextFolder() = default;

bool TextFolder::setUp(std::string *err) {
  if (transliterator_ != nullptr) return true;
  UErrorCode status = U_ZERO_ERROR;
  transliterator_.reset(icu::Transliterator::createInstance(kFoldRules, UTRANS_FORWARD, status));
  if (U_SUCCESS(status) && transliterator_ != nullptr) return true;
  transliterator_.reset();
  *err = std::string("cannot set up Unicode folding: ") + u_errorName(status);
  return false;
}

bool TextFolder::foldWhole(std::string_view text, std::string *folded, std::string *err) {
  if (!setUp(err)) return false;
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  transliterator_->transliterate(unicode);
  unicode.foldCase();
  folded->clear();
  unicode.toUTF8String(*folded);
  return true;
}

const std::string *TextFolder::foldedCharacter(int32_t character, std::string *err) {
  auto known = foldedCharacters_.find(character);
  if (known != foldedCharacters_.end()) return &known->second;
  char utf8[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(utf8, length, character);
  std::string folded;
  if (!foldWhole(std::string_view(utf8, length), &folded, err)) return nullptr;
  return &(foldedCharacters_[character] = folded);
}

bool TextFolder::fold(std::string_view text, std::string *folded, std::string *err) {
  folded->assign(text);
  // Nearly every text met is ASCII: lowered in place, in one pass.
  bool ascii = true;
  for (char &c : *folded) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  if (ascii) return true;
  if (!setUp(err)) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *composition = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) {
    *err = std::string("cannot set up Unicode folding: ") + u_errorName(status);
    return false;
  }
  // The text is folded a segment at a time, each running from a character
  // that nothing before it can compose with ("e" and a combining acute, a
  // Hangul lead and vowel jamo are one segment), as folding the whole does.
  folded->clear();
  const char *bytes = text.data();
  int32_t length = static_cast<int32_t>(text.size());
  int32_t segmentStart = 0;
  int32_t characters = 0;  // in the segment
  UChar32 first = 0;
  auto flush = [&](int32_t end) {
    if (characters == 1 && first < 0x80) {
      folded->push_back(first >= 'A' && first <= 'Z' ? static_cast<char>(first + ('a' - 'A'))
                                                     : static_cast<char>(first));
    } else if (characters == 1) {
      const std::string *foldedCharacter = this->foldedCharacter(first, err);
      if (foldedCharacter == nullptr) return false;
      folded->append(*foldedCharacter);
    } else if (characters > 1) {
      std::string foldedSegment;
      if (!foldWhole(text.substr(segmentStart, end - segmentStart), &foldedSegment, err)) {
        return false;
      }
      folded->append(foldedSegment);
    }
    segmentStart = end;
    characters = 0;
    return true;
  };
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 character;
    U8_NEXT(bytes, i, length, character);
    if (character < 0) {
      // Bytes that are not UTF-8 are kept, and end the segment on both sides.
      if (!flush(start)) return false;
      folded->append(bytes + start, i - start);
      segmentStart = i;
      continue;
    }
    if (composition->hasBoundaryBefore(character) && !flush(start)) return false;
    if (characters++ == 0) first = character;
  }
  return flush(length);
}
