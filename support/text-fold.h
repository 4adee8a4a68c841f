// Folds text for matching as people type it: lower case, accents and other
// marks removed, Latin letters spelled in ASCII ("É" and "é" give "e", "Ø" gives
// "o", "ß" gives "ss"), using ICU's transliteration.
#ifndef SUPPORT_TEXT_FOLD_H_
#define SUPPORT_TEXT_FOLD_H_

#include <unicode/uversion.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

U_NAMESPACE_BEGIN
class Transliterator;
U_NAMESPACE_END

// The transliteration is set up on the first character beyond ASCII, as setting
// it up costs more than searching a large database of ASCII names.
class TextFolder {
 public:
  TextFolder();
  ~TextFolder();
  TextFolder(const TextFolder &) = delete;
  TextFolder &operator=(const TextFolder &) = delete;

  // Replaces `folded` with the folded form of the UTF-8 `text` and returns true:
  // what foldWhole() gives for text that is UTF-8. ASCII is only lowered; a
  // character that nothing composes with is folded alone and remembered, and a
  // run that may compose (a letter and its marks, Hangul jamo) is folded whole.
  // Bytes that are not UTF-8 are kept as they are. Returns false with `err` set
  // when the transliteration cannot be set up.
  bool fold(std::string_view text, std::string *folded, std::string *err);

  // The whole of `text` folded at once, without the per-character shortcut: the
  // plain form that fold() must agree with. False with `err` as for fold().
  bool foldWhole(std::string_view text, std::string *folded, std::string *err);

 private:
  bool setUp(std::string *err);
  const std::string *foldedCharacter(int32_t character, std::string *err);

  std::unique_ptr<icu::Transliterator> transliterator_;
  std::unordered_map<int32_t, std::string> foldedCharacters_;
};

#endif  // SUPPORT_TEXT_FOLD_H_
