/*
 * Expands nonterminals into words by recursion and prints the results as numbered, wrapped blocks.
 * generateRandomSentence builds one Expansion per sentence. Its item and character counters
 * persist across the whole recursion, while the depth travels as an argument. The first bound
 * crossed, or the first unusable nonterminal, fills the caller's ExpansionProblem and unwinds by
 * returning false. generateRandomSentences drives this from a one-item "<start>" production and
 * gathers the printed sentences in a string stream, handing them to `out` whenever the gathered
 * block reaches kOutputBlockBytes.
 */
#include "grammar/sentence.h"

#include <sstream>
#include <string_view>

#include "grammar/terminal-columns.h"

namespace {

// One sentence's walk through the grammar, with the bounds that keep it finite.
class Expansion {
 public:
  Expansion(const Grammar &grammar, Sentence &sentence, ExpansionProblem &problem)
      : grammar(grammar), sentence(sentence), problem(problem), itemsMet(0), charactersKept(0) {}

  // Expands `prod`, the chosen alternative of `enclosing`, nested `depth` deep.
  bool expand(const Production &prod, const std::string &enclosing, int depth) {
    for (const std::string &item : prod) {
      // Nonterminals count as items too, so a grammar whose nonterminals give no words still has a
      // bound.
      if (++itemsMet > kMaxItemsPerSentence) return fail(ExpansionFailure::kTooLong, enclosing);
      // Anything not starting with "<", the empty item included, is a word kept as written.
      if (item.empty() || item[0] != '<') {
        charactersKept += item.size();
        if (charactersKept > kMaxSentenceCharacters) {
          return fail(ExpansionFailure::kTooManyCharacters, enclosing);
        }
        sentence.push_back(item);
        continue;
      }
      Grammar::const_iterator found = grammar.find(item);
      if (found == grammar.end()) return fail(ExpansionFailure::kUndefinedNonterminal, item);
      const Definition &definition = found->second;
      if (definition.getPossibleExpansions().empty()) {
        return fail(ExpansionFailure::kNoProductions, item);
      }
      // This check comes after the lookup, so an undefined or empty definition is reported as such
      // even at the bound. The nth nonterminal of a chain is met at depth n - 1, so a chain of
      // kMaxExpansionDepth nonterminals still finishes.
      if (depth == kMaxExpansionDepth) return fail(ExpansionFailure::kTooDeep, item);
      if (!expand(definition.getRandomProduction(), item, depth + 1)) return false;
    }
    return true;
  }

 private:
  bool fail(ExpansionFailure failure, const std::string &nonterminal) {
    problem.failure = failure;
    problem.nonterminal = nonterminal;
    return false;
  }

  const Grammar &grammar;
  Sentence &sentence;
  ExpansionProblem &problem;
  size_t itemsMet;
  size_t charactersKept;
};

}  // namespace

bool generateRandomSentence(const Production &prod, const Grammar &grammar, Sentence &sentence,
                            ExpansionProblem &problem) {
  return Expansion(grammar, sentence, problem).expand(prod, "", 0);
}

bool generateRandomSentences(const Grammar &grammar, int numSentencesNeeded, std::ostream &out,
                             ExpansionProblem &problem) {
  const Production start(std::vector<std::string>{"<start>"});
  std::ostringstream block;
  for (int num = 1; num <= numSentencesNeeded; num++) {
    Sentence sentence;
    if (!generateRandomSentence(start, grammar, sentence, problem)) {
      // The sentences already gathered go out before the failure is reported. The failed sentence
      // was never printed.
      out << block.str();
      return false;
    }
    printSentence(num, sentence, block);
    // tellp gives the bytes gathered so far. After each hand-off the block is emptied so that
    // counting starts again.
    if (static_cast<size_t>(block.tellp()) >= kOutputBlockBytes) {
      out << block.str();
      block.str("");
    }
  }
  out << block.str();
  return true;
}

bool shouldHugPreviousItem(const std::string &item) {
  return !item.empty() && std::string_view(".;?:,").find(item[0]) != std::string_view::npos;
}

void printSentence(int num, const Sentence &sentence, std::ostream &out) {
  out << "Version #" << num << ": ---------------------------\n";
  out << "   ";
  size_t column = 3;
  for (const std::string &item : sentence) {
    size_t columns = terminalColumns(item);
    // The test counts a separating blank even for an item that hugs.
    if (column + columns + 1 > kNumColumnsPerLine) {
      out << '\n';
      column = 0;
    } else if (column != 0 && !shouldHugPreviousItem(item)) {
      out << ' ';
      column++;
    }
    out << item;
    // With the three-column indent, a first item of 52 columns tests 3 + 52 + 1 = 56 > 55. The
    // indent then ends its own line and the item starts the next line at column 52.
    column += columns;
  }
  // column is 0 only when the last item wrapped and took no columns; that line was already ended.
  // The second newline leaves an empty line after each sentence.
  if (column != 0) out << '\n';
  out << '\n';
}
