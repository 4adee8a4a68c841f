/*
 * Breaks UTF-8 text into words with an ICU word break iterator over a UnicodeString, and folds
 * each word with a TextFolder. setUp must run first, since it builds the iterator and the text it
 * walks. beginText converts a new text and rewinds. nextWord walks boundaries, with start_ holding
 * the previous boundary so that each segment runs from start_ to the next one.
 */
#include "news/unicode-words.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

UnicodeWords::UnicodeWords() = default;

UnicodeWords::~UnicodeWords() = default;

bool UnicodeWords::setUp(std::string *err) {
  UErrorCode status = U_ZERO_ERROR;
  breaker_.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || breaker_ == nullptr) {
    breaker_.reset();
    *err = std::string("cannot set up Unicode word rules: ") + u_errorName(status);
    return false;
  }
  text_.reset(new icu::UnicodeString());
  breaker_->setText(*text_);
  std::string folded;
  // Folding a fixed sample once makes a folding failure surface here, with err set, instead of
  // during scanning.
  return folder_.foldWhole("\xC3\x89", &folded, err);
}

void UnicodeWords::beginText(std::string_view text) {
  *text_ = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  breaker_->setText(*text_);
  start_ = breaker_->first();
}

// Letters, kana and ideographs have rule statuses from UBRK_WORD_LETTER on.
bool UnicodeWords::nextWord(std::string *folded) {
  for (int32_t end = breaker_->next(); end != icu::BreakIterator::DONE; end = breaker_->next()) {
    int32_t start = start_;
    start_ = end;
    // Segments below UBRK_WORD_LETTER, such as numbers, blanks and punctuation, still move start_
    // on but yield no word.
    if (breaker_->getRuleStatus() < UBRK_WORD_LETTER) continue;
    std::string word;
    text_->tempSubStringBetween(start, end).toUTF8String(word);
    std::string err;
    folder_.fold(word, folded, &err);
    // A word that folds to nothing is passed over, and the walk goes on to the next segment.
    if (!folded->empty()) return true;
  }
  return false;
}

bool UnicodeWords::foldOneWord(std::string_view text, std::string *folded) {
  beginText(text);
  int32_t end = breaker_->next();
  // One word means the first boundary is the text's end, in UTF-16 units, and that segment is a
  // letter word. beginText is called again to rewind, so that nextWord reads and folds that same
  // segment.
  if (end != text_->length() || breaker_->getRuleStatus() < UBRK_WORD_LETTER) return false;
  beginText(text);
  return nextWord(folded);
}

std::string UnicodeWords::fold(std::string_view text) {
  std::string folded, err;
  folder_.fold(text, &folded, &err);
  return folded;
}
