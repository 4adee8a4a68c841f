// Folds names for matching as people type them: lower case, accents and other
// marks removed, Latin letters spelled in ASCII ("É" and "é" give "e", "Ø" gives
// "o", "ß" gives "ss"), using ICU's transliteration.
#ifndef MOVIES_NAME_FOLD_H_
#define MOVIES_NAME_FOLD_H_

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Transliterator;
U_NAMESPACE_END

class NameFolder {
 public:
  NameFolder();
  ~NameFolder();
  NameFolder(const NameFolder &) = delete;
  NameFolder &operator=(const NameFolder &) = delete;

  // True when the transliteration could be set up; otherwise false with `err`
  // telling why, and fold() must not be called.
  bool ready(std::string *err) const;

  // Replaces `folded` with the folded form of the UTF-8 `text`. ASCII is only
  // lowered; every other character is folded alone and remembered. Bytes that
  // are not UTF-8 are kept as they are.
  void fold(std::string_view text, std::string *folded);

  // The whole of `text` folded at once, without the per-character shortcut: the
  // plain form that fold() must agree with.
  std::string foldWhole(std::string_view text) const;

 private:
  const std::string &foldedCharacter(int32_t character);

  std::unique_ptr<icu::Transliterator> transliterator_;
  std::string setupError_;
  std::unordered_map<int32_t, std::string> foldedCharacters_;
};

#endif  // MOVIES_NAME_FOLD_H_
