// The words of any script, for `feedscan --unicode-words`: word boundaries by
// ICU's rules (UAX #29, with its dictionaries for the scripts written without
// spaces: Chinese, Japanese, Thai...), and every word folded for case and
// accents as support/text-fold folds it, so that "Cafe" finds "café".
#ifndef NEWS_UNICODE_WORDS_H_
#define NEWS_UNICODE_WORDS_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/text-fold.h"

U_NAMESPACE_BEGIN
class BreakIterator;
class UnicodeString;
U_NAMESPACE_END

class UnicodeWords {
 public:
  UnicodeWords();
  ~UnicodeWords();
  UnicodeWords(const UnicodeWords &) = delete;
  UnicodeWords &operator=(const UnicodeWords &) = delete;

  // Sets up the word rules and the folding; false with err set when ICU
  // cannot. Must succeed before any other call.
  bool setUp(std::string *err);

  // Calls visit(folded) for each word of the UTF-8 text, in order: runs of
  // letters, kana or ideographs; numbers, blanks and punctuation are no words.
  // Bytes that are not UTF-8 belong to no word.
  template <typename Visit>
  void forEachWord(std::string_view text, Visit visit) {
    beginText(text);
    std::string folded;
    while (nextWord(&folded)) visit(folded);
  }

  // True, with *folded set, when text is exactly one word.
  bool foldOneWord(std::string_view text, std::string *folded);

  // The whole of text folded, word or not (a stop word as listed).
  std::string fold(std::string_view text);

 private:
  void beginText(std::string_view text);
  bool nextWord(std::string *folded);

  std::unique_ptr<icu::BreakIterator> breaker_;
  std::unique_ptr<icu::UnicodeString> text_;  // the text being broken
  int32_t start_ = 0;                         // of the segment that comes next
  TextFolder folder_;
};

#endif  // NEWS_UNICODE_WORDS_H_
