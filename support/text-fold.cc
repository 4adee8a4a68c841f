#include "support/text-fold.h"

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
  folded->clear();
  const char *bytes = text.data();
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      folded->push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A'))
                                                   : static_cast<char>(byte));
      i++;
      continue;
    }
    int32_t start = i;
    UChar32 character;
    U8_NEXT(bytes, i, length, character);
    if (character < 0) {
      folded->append(bytes + start, i - start);
      continue;
    }
    const std::string *foldedCharacter = this->foldedCharacter(character, err);
    if (foldedCharacter == nullptr) return false;
    folded->append(*foldedCharacter);
  }
  return true;
}
