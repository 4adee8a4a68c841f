#include "grammar/grammar-check.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

const char kStart[] = "<start>";

bool isNonterminal(const std::string &item) { return !item.empty() && item[0] == '<'; }

bool isBrace(const std::string &item) { return item == "}" || item == "{"; }

// The nonterminals written inside `word`, in order: "<a>" in "<a>,", "<a>" and "<b>"
// in "<a><b>", the word itself when it is one.
std::vector<std::string> nonterminalsIn(const std::string &word) {
  std::vector<std::string> found;
  for (size_t open = word.find('<'); open != std::string::npos; open = word.find('<', open + 1)) {
    size_t close = word.find_first_of("<>", open + 1);
    if (close != std::string::npos && word[close] == '>' && close > open + 1) {
      found.push_back(word.substr(open, close - open + 1));
    }
  }
  return found;
}

// True when `word` holds a nonterminal and more text besides.
bool holdsGluedNonterminal(const std::string &word) {
  std::vector<std::string> inside = nonterminalsIn(word);
  return !inside.empty() && inside.front() != word;
}

// The text the reader took into productions only because a brace stood where it
// does not count or a ";" was missing, and the definitions lost in that text. What
// stands there is not what the writer meant, so it yields no further faults.
class SwallowedText {
 public:
  // Finds the faults of layout in `definition`, which the file ended inside when
  // `unfinished` and which a "{" in the commentary opened when `openedInCommentary`,
  // and notes what the reader swallowed because of them.
  void readDefinition(const Definition &definition, bool unfinished, bool openedInCommentary,
                      std::vector<GrammarFault> &faults) {
    const std::vector<Production> &productions = definition.getPossibleExpansions();
    size_t faultsBefore = faults.size();
    for (const Production &production : productions) {
      readProduction(definition.getNonterminal(), production, faults);
    }
    bool misplacedBrace = faults.size() != faultsBefore;
    // The stray "{" is where the writer's mistake stands; what its definition then
    // swallowed follows from it.
    if (openedInCommentary) {
      faults.resize(faultsBefore);
      faults.push_back({misplacedBrace ? GrammarFaultKind::kCommentaryBraceRunsOn
                                       : GrammarFaultKind::kOpeningBraceInCommentary,
                        definition.getNonterminal(), definition.getBraceLine()});
    }
    // A misplaced brace in this definition explains why the file ended inside it.
    if (!unfinished || misplacedBrace) return;
    const Production *last = productions.empty() ? nullptr : &productions.back();
    if (last != nullptr && !last->isComplete() && last->begin() != last->end()) {
      faults.push_back({GrammarFaultKind::kProductionUnfinished, "", last->lineOf(last->begin())});
    } else {
      faults.push_back({GrammarFaultKind::kDefinitionUnfinished, definition.getNonterminal(),
                        definition.getLine()});
    }
  }

  bool holds(const Production &production, Production::const_iterator item) const {
    auto found = firstSwallowed_.find(&production);
    return found != firstSwallowed_.end() && item - production.begin() >= found->second;
  }

  bool lostDefinition(const std::string &nonterminal) const {
    return lostDefinitions_.count(nonterminal) != 0;
  }

 private:
  // The first brace in a production is where the writer's text ends: a brace that
  // begins a line after the production's first one means the ";" before it is
  // missing; any other is a brace the reader could not take as one.
  void readProduction(const std::string &nonterminal, const Production &production,
                      std::vector<GrammarFault> &faults) {
    auto brace = std::find_if(production.begin(), production.end(), isBrace);
    if (brace == production.end()) return;
    if (brace != production.begin() &&
        production.lineOf(brace) > production.lineOf(std::prev(brace))) {
      faults.push_back(
          {GrammarFaultKind::kProductionRunsOn, "", production.lineOf(production.begin())});
    } else if (*brace == "}") {
      faults.push_back({GrammarFaultKind::kClosingBraceReadAsWord, "", production.lineOf(brace)});
    } else {
      faults.push_back(
          {GrammarFaultKind::kOpeningBraceReadAsWord, nonterminal, production.lineOf(brace)});
    }
    firstSwallowed_[&production] = brace - production.begin();
    for (auto item = brace; item != production.end(); ++item) {
      if (*item == "{" && std::next(item) != production.end() && isNonterminal(*std::next(item))) {
        lostDefinitions_.insert(*std::next(item));
      }
    }
  }

  std::map<const Production *, std::ptrdiff_t> firstSwallowed_;
  std::set<std::string> lostDefinitions_;
};

// Each use of a nonterminal without a definition, and each word that holds a
// nonterminal glued to more text, once per line it stands on.
void findUndefinedNonterminals(const Grammar &grammar, const SwallowedText &swallowed,
                               std::vector<GrammarFault> &faults) {
  std::set<std::tuple<GrammarFaultKind, std::string, int>> reported;
  auto report = [&](GrammarFaultKind kind, const std::string &word, int line) {
    if (reported.insert({kind, word, line}).second) faults.push_back({kind, word, line});
  };
  for (const auto &[name, definition] : grammar) {
    for (const Production &production : definition.getPossibleExpansions()) {
      for (auto item = production.begin(); item != production.end(); ++item) {
        if (grammar.count(*item) != 0 || swallowed.holds(production, item)) continue;
        int line = production.lineOf(item);
        if (isNonterminal(*item) && !swallowed.lostDefinition(*item)) {
          report(GrammarFaultKind::kUndefinedNonterminal, *item, line);
        }
        if (holdsGluedNonterminal(*item)) report(GrammarFaultKind::kGluedNonterminal, *item, line);
      }
    }
  }
}

// A nonterminal finishes when one of its alternatives holds only words and
// nonterminals that finish. Found backwards from the alternatives that need no
// nonterminal to finish: each alternative counts the uses of nonterminals not yet
// known to finish, and a nonterminal found to finish lowers the count of every
// alternative that uses it, so each use is visited once.
void findNonterminalsThatNeverFinish(const Grammar &grammar, std::vector<GrammarFault> &faults) {
  std::unordered_map<const Definition *, size_t> indexOf;
  for (const auto &[name, definition] : grammar) indexOf.emplace(&definition, indexOf.size());
  // The definition an item may run away into, or null.
  auto mayRunAway = [&](const std::string &item) -> const Definition * {
    if (!isNonterminal(item)) return nullptr;
    Grammar::const_iterator found = grammar.find(item);
    if (found == grammar.end() || found->second.getPossibleExpansions().empty()) return nullptr;
    return &found->second;
  };
  std::vector<std::vector<size_t>> alternativesUsing(grammar.size());  // one entry per use
  std::vector<size_t> ownerOf;                                         // of each alternative
  std::vector<size_t> usesNotKnownToFinish;                            // of each alternative
  std::vector<bool> finishing(grammar.size());
  std::vector<size_t> toVisit;
  auto finish = [&](size_t definition) {
    if (!finishing[definition]) toVisit.push_back(definition);
    finishing[definition] = true;
  };
  for (const auto &[name, definition] : grammar) {
    size_t owner = indexOf.at(&definition);
    for (const Production &production : definition.getPossibleExpansions()) {
      size_t uses = 0;
      for (const std::string &item : production) {
        if (const Definition *used = mayRunAway(item)) {
          alternativesUsing[indexOf.at(used)].push_back(ownerOf.size());
          uses++;
        }
      }
      ownerOf.push_back(owner);
      usesNotKnownToFinish.push_back(uses);
      if (uses == 0) finish(owner);
    }
  }
  while (!toVisit.empty()) {
    size_t definition = toVisit.back();
    toVisit.pop_back();
    for (size_t alternative : alternativesUsing[definition]) {
      if (--usesNotKnownToFinish[alternative] == 0) finish(ownerOf[alternative]);
    }
  }
  for (const auto &[name, definition] : grammar) {
    if (definition.getPossibleExpansions().empty()) {
      faults.push_back({GrammarFaultKind::kNoProductions, name, definition.getLine()});
    } else if (!finishing[indexOf.at(&definition)]) {
      faults.push_back({GrammarFaultKind::kNeverFinishes, name, definition.getLine()});
    }
  }
}

// Text the reader drops after a production's ";", and a word that ends its line in
// a ";" glued to it while the production runs on into the next line: the writer
// meant that ";" to end it.
void findSemicolonSlips(const Grammar &grammar, const SwallowedText &swallowed,
                        std::vector<GrammarFault> &faults) {
  for (const auto &[name, definition] : grammar) {
    for (const Production &production : definition.getPossibleExpansions()) {
      if (!production.getIgnoredText().empty()) {
        faults.push_back({GrammarFaultKind::kTextAfterSemicolon, production.getIgnoredText(),
                          production.getEndLine()});
      }
      for (auto item = production.begin(); item != production.end(); ++item) {
        auto next = std::next(item);
        if (item->size() > 1 && item->back() == ';' && next != production.end() &&
            production.lineOf(next) > production.lineOf(item) &&
            !swallowed.holds(production, item)) {
          faults.push_back({GrammarFaultKind::kGluedSemicolon, *item, production.lineOf(item)});
        }
      }
    }
  }
}

// Each definition that a later one of the same nonterminal replaced, naming the
// line of the one a draw uses; and each "}" in the commentary.
void findWhatTheReaderPassesOver(const Grammar &grammar, const std::vector<Definition> &replaced,
                                 const ReadingNotes &notes, std::vector<GrammarFault> &faults) {
  for (const Definition &definition : replaced) {
    faults.push_back({GrammarFaultKind::kDefinedAgain, definition.getNonterminal(),
                      definition.getLine(), grammar.at(definition.getNonterminal()).getLine()});
  }
  for (int line : notes.commentaryClosingBraces) {
    faults.push_back({GrammarFaultKind::kClosingBraceInCommentary, "", line});
  }
}

// A definition named inside a word with more text glued to it counts as reached:
// the writer meant to reach it, and the word has its own warning.
void findUnreachableDefinitions(const Grammar &grammar, std::vector<GrammarFault> &faults) {
  std::unordered_set<const Definition *> reached;
  std::vector<const Definition *> toVisit;
  auto reach = [&](const std::string &nonterminal) {
    Grammar::const_iterator found = grammar.find(nonterminal);
    if (found != grammar.end() && reached.insert(&found->second).second) {
      toVisit.push_back(&found->second);
    }
    return found != grammar.end();
  };
  reach(kStart);
  while (!toVisit.empty()) {
    const Definition &definition = *toVisit.back();
    toVisit.pop_back();
    for (const Production &production : definition.getPossibleExpansions()) {
      for (const std::string &item : production) {
        if (reach(item)) continue;
        for (const std::string &inside : nonterminalsIn(item)) reach(inside);
      }
    }
  }
  for (const auto &[name, definition] : grammar) {
    if (reached.count(&definition) == 0) {
      faults.push_back({GrammarFaultKind::kUnreachable, name, definition.getLine()});
    }
  }
}

}  // namespace

bool isError(const GrammarFault &fault) {
  switch (fault.kind) {
    case GrammarFaultKind::kUnreachable:
    case GrammarFaultKind::kGluedNonterminal:
    case GrammarFaultKind::kOpeningBraceInCommentary:
    case GrammarFaultKind::kClosingBraceInCommentary:
    case GrammarFaultKind::kTextAfterSemicolon:
    case GrammarFaultKind::kGluedSemicolon:
    case GrammarFaultKind::kDefinedAgain:
      return false;
    case GrammarFaultKind::kClosingBraceReadAsWord:
    case GrammarFaultKind::kOpeningBraceReadAsWord:
    case GrammarFaultKind::kProductionRunsOn:
    case GrammarFaultKind::kProductionUnfinished:
    case GrammarFaultKind::kDefinitionUnfinished:
    case GrammarFaultKind::kMissingStart:
    case GrammarFaultKind::kUndefinedNonterminal:
    case GrammarFaultKind::kNoProductions:
    case GrammarFaultKind::kNeverFinishes:
    case GrammarFaultKind::kCommentaryBraceRunsOn:
      return true;
  }
  return true;
}

std::vector<GrammarFault> checkGrammar(const Grammar &readGrammar, const Definition *unfinished,
                                       const ReadingNotes &notes) {
  // The unfinished definition stands last in the file, so it replaces any namesake,
  // in a copy of the grammar; one whose name is missing has nothing to check but
  // its end.
  Grammar withUnfinished;
  const Grammar *checked = &readGrammar;
  std::vector<Definition> replaced = notes.replaced;
  const Definition *last = unfinished;
  if (unfinished != nullptr && !unfinished->getNonterminal().empty()) {
    withUnfinished = readGrammar;
    auto [entry, isNew] = withUnfinished.try_emplace(unfinished->getNonterminal());
    if (!isNew) replaced.push_back(entry->second);
    last = &(entry->second = *unfinished);
    checked = &withUnfinished;
  }
  const Grammar &grammar = *checked;
  std::vector<GrammarFault> faults;
  SwallowedText swallowed;
  // A nameless one is the file's end, which is reported as such.
  auto openedInCommentary = [&](const Definition &definition) {
    return !definition.getNonterminal().empty() &&
           notes.openingsAfterText.count(definition.getBraceLine()) != 0;
  };
  for (const auto &[name, definition] : grammar) {
    if (&definition != last) {
      swallowed.readDefinition(definition, false, openedInCommentary(definition), faults);
    }
  }
  if (last != nullptr) swallowed.readDefinition(*last, true, openedInCommentary(*last), faults);
  if (grammar.count(kStart) == 0) {
    if (!swallowed.lostDefinition(kStart)) {
      faults.push_back({GrammarFaultKind::kMissingStart, kStart, 0});
    }
  } else {
    findUnreachableDefinitions(grammar, faults);
  }
  findUndefinedNonterminals(grammar, swallowed, faults);
  findNonterminalsThatNeverFinish(grammar, faults);
  findSemicolonSlips(grammar, swallowed, faults);
  findWhatTheReaderPassesOver(grammar, replaced, notes, faults);
  std::sort(faults.begin(), faults.end(), [](const GrammarFault &a, const GrammarFault &b) {
    return std::tie(a.line, a.nonterminal, a.kind) < std::tie(b.line, b.nonterminal, b.kind);
  });
  return faults;
}

std::string describeFault(const std::string &fileName, const GrammarFault &fault) {
  std::string where = fileName + (fault.line > 0 ? ":" + std::to_string(fault.line) : "") + ": ";
  std::string quoted = "\"" + fault.nonterminal + "\"";
  switch (fault.kind) {
    case GrammarFaultKind::kClosingBraceReadAsWord:
      return where +
             "error: a '}' that is not at the start of its line, or follows a blank line, is "
             "read as a word: the definition does not end here.";
    case GrammarFaultKind::kOpeningBraceReadAsWord:
      return where + "error: a '{' is read as a word, as the definition of " + quoted +
             " has not ended: no definition starts here.";
    case GrammarFaultKind::kProductionRunsOn:
      return where +
             "error: the production that starts here does not end before the next definition "
             "(missing ';'?).";
    case GrammarFaultKind::kProductionUnfinished:
      return where +
             "error: the production that starts here does not end before the end of the file "
             "(missing ';'?).";
    case GrammarFaultKind::kDefinitionUnfinished:
      return where +
             "error: the definition that starts here does not end before the end of the file "
             "(missing '}' at the start of a line?).";
    case GrammarFaultKind::kMissingStart:
      return where + "error: " + quoted + " is not defined, and every sentence starts from it.";
    case GrammarFaultKind::kUndefinedNonterminal:
      return where + "error: " + quoted + " is used but not defined.";
    case GrammarFaultKind::kGluedNonterminal:
      return where + "warning: " + quoted + " holds \"" +
             nonterminalsIn(fault.nonterminal).front() +
             "\" glued to other text; a nonterminal is only used as a word of its own.";
    case GrammarFaultKind::kNoProductions:
      return where + "error: " + quoted + " has no productions.";
    case GrammarFaultKind::kNeverFinishes:
      return where + "error: " + quoted + " can never expand to a finite sentence.";
    case GrammarFaultKind::kUnreachable:
      return where + "warning: " + quoted + " cannot be reached from \"<start>\".";
    case GrammarFaultKind::kOpeningBraceInCommentary:
      return where + "warning: a '{' in the commentary opens a definition of " + quoted +
             ", as any '{' outside a definition does.";
    case GrammarFaultKind::kCommentaryBraceRunsOn:
      return where + "error: a '{' in the commentary opens a definition of " + quoted +
             ", which swallows the text after it.";
    case GrammarFaultKind::kClosingBraceInCommentary:
      return where + "warning: a '}' outside every definition is ignored.";
    case GrammarFaultKind::kTextAfterSemicolon:
      return where + "warning: text after the ';' that ends a production is ignored: " + quoted +
             ".";
    case GrammarFaultKind::kGluedSemicolon:
      return where + "warning: " + quoted +
             " ends in a ';' glued to it, which does not end the production: it runs on into "
             "the next line.";
    case GrammarFaultKind::kDefinedAgain:
      return where + "warning: " + quoted +
             " is defined again later: a draw uses only its definition at line " +
             std::to_string(fault.laterLine) + ".";
  }
  return where;
}
