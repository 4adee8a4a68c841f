// Random sentences from a grammar: the expansion of "<start>" into words, and the
// numbered, wrapped block that shows one sentence.
#ifndef GRAMMAR_SENTENCE_H_
#define GRAMMAR_SENTENCE_H_

#include <stddef.h>

#include <ostream>
#include <string>
#include <vector>

#include "grammar/grammar.h"
#include "grammar/production.h"

using Sentence = std::vector<std::string>;

// How deep nonterminals may nest within one sentence: far beyond any grammar meant
// to finish, far below what would exhaust the stack.
inline constexpr int kMaxExpansionDepth = 1000;

// How many items, words and nonterminals alike, one sentence may take from the
// grammar; this bounds both its length and the work of expanding it.
inline constexpr size_t kMaxItemsPerSentence = 100000;

// How many characters the words of one sentence may hold in all, which bounds the
// memory a sentence takes however long the words of the grammar are.
inline constexpr size_t kMaxSentenceCharacters = 1000000;

inline constexpr unsigned kNumColumnsPerLine = 55;

// How many bytes of finished sentences are gathered before they go to the output
// stream together, so that thousands of sentences cost a handful of writes.
inline constexpr size_t kOutputBlockBytes = 1 << 18;

// Why an expansion stopped before its sentence was finished.
enum class ExpansionFailure {
  kUndefinedNonterminal,  // the nonterminal has no definition
  kNoProductions,         // its definition has no alternative to choose
  kTooDeep,               // expanding it would pass kMaxExpansionDepth
  kTooLong,               // the sentence passed kMaxItemsPerSentence while expanding it
  kTooManyCharacters,     // the sentence passed kMaxSentenceCharacters while expanding it
};

struct ExpansionProblem {
  ExpansionFailure failure;
  std::string nonterminal;  // where the expansion stopped
};

// Appends to `sentence` the words of `prod`, each item starting with "<" replaced
// by a fresh random choice from its definition, depth first. Returns false, with
// `problem` filled in and `sentence` partly extended, when the expansion cannot finish.
bool generateRandomSentence(const Production &prod, const Grammar &grammar, Sentence &sentence,
                            ExpansionProblem &problem);

// Expands "<start>" and prints the sentence, numbered from 1, numSentencesNeeded
// times, handing `out` about kOutputBlockBytes at a time. Returns false, with
// `problem` filled in, as soon as one expansion fails; the sentences before it are
// handed to `out` and nothing of the failed one is. It never flushes `out`.
bool generateRandomSentences(const Grammar &grammar, int numSentencesNeeded, std::ostream &out,
                             ExpansionProblem &problem);

// True when the item's first character is one of . ; ? : , which stand directly
// after the previous item.
bool shouldHugPreviousItem(const std::string &item);

// Writes the header of sentence `num`, the sentence indented and wrapped at
// kNumColumnsPerLine columns as a terminal shows them (terminalColumns), and an
// empty line. It leaves flushing to the stream's
// buffering, so that many sentences go out in a few large writes.
void printSentence(int num, const Sentence &sentence, std::ostream &out);

#endif  // GRAMMAR_SENTENCE_H_
