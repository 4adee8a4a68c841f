#include "grammar/grammar-check.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

const char kStart[] = "<start>";

bool isNonterminal(const std::string &item) { return !item.empty() && item[0] == '<'; }

// Each use of a nonterminal without a definition, once per line it is used on.
void findUndefinedNonterminals(const Grammar &grammar, std::vector<GrammarFault> &faults) {
  std::set<std::pair<std::string, int>> reported;
  for (const auto &[name, definition] : grammar) {
    for (const Production &production : definition.getPossibleExpansions()) {
      for (auto item = production.begin(); item != production.end(); ++item) {
        if (!isNonterminal(*item) || grammar.count(*item) != 0) continue;
        int line = production.lineOf(item);
        if (reported.insert({*item, line}).second) {
          faults.push_back({GrammarFaultKind::kUndefinedNonterminal, *item, line});
        }
      }
    }
  }
}

// A nonterminal finishes when one of its alternatives holds only words and
// nonterminals that finish; repeated until nothing more is found to finish.
void findNonterminalsThatNeverFinish(const Grammar &grammar, std::vector<GrammarFault> &faults) {
  std::set<std::string> finishing;
  auto finishes = [&](const std::string &item) {
    if (!isNonterminal(item)) return true;
    Grammar::const_iterator found = grammar.find(item);
    return found == grammar.end() || found->second.getPossibleExpansions().empty() ||
           finishing.count(item) != 0;
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto &[name, definition] : grammar) {
      if (finishing.count(name) != 0) continue;
      for (const Production &production : definition.getPossibleExpansions()) {
        if (std::all_of(production.begin(), production.end(), finishes)) {
          finishing.insert(name);
          grew = true;
          break;
        }
      }
    }
  }
  for (const auto &[name, definition] : grammar) {
    if (definition.getPossibleExpansions().empty()) {
      faults.push_back({GrammarFaultKind::kNoProductions, name, definition.getLine()});
    } else if (finishing.count(name) == 0) {
      faults.push_back({GrammarFaultKind::kNeverFinishes, name, definition.getLine()});
    }
  }
}

void findUnreachableDefinitions(const Grammar &grammar, std::vector<GrammarFault> &faults) {
  std::set<std::string> reached = {kStart};
  std::vector<std::string> toVisit = {kStart};
  while (!toVisit.empty()) {
    const Definition &definition = grammar.at(toVisit.back());
    toVisit.pop_back();
    for (const Production &production : definition.getPossibleExpansions()) {
      for (const std::string &item : production) {
        if (isNonterminal(item) && grammar.count(item) != 0 && reached.insert(item).second) {
          toVisit.push_back(item);
        }
      }
    }
  }
  for (const auto &[name, definition] : grammar) {
    if (reached.count(name) == 0) {
      faults.push_back({GrammarFaultKind::kUnreachable, name, definition.getLine()});
    }
  }
}

}  // namespace

bool isError(const GrammarFault &fault) { return fault.kind != GrammarFaultKind::kUnreachable; }

std::vector<GrammarFault> checkGrammar(const Grammar &grammar) {
  std::vector<GrammarFault> faults;
  if (grammar.count(kStart) == 0) {
    faults.push_back({GrammarFaultKind::kMissingStart, kStart, 0});
  } else {
    findUnreachableDefinitions(grammar, faults);
  }
  findUndefinedNonterminals(grammar, faults);
  findNonterminalsThatNeverFinish(grammar, faults);
  std::sort(faults.begin(), faults.end(), [](const GrammarFault &a, const GrammarFault &b) {
    return std::tie(a.line, a.kind, a.nonterminal) < std::tie(b.line, b.kind, b.nonterminal);
  });
  return faults;
}

std::string describeFault(const std::string &fileName, const GrammarFault &fault) {
  std::string where = fileName + (fault.line > 0 ? ":" + std::to_string(fault.line) : "") + ": ";
  std::string quoted = "\"" + fault.nonterminal + "\"";
  switch (fault.kind) {
    case GrammarFaultKind::kMissingStart:
      return where + "error: " + quoted + " is not defined, and every sentence starts from it.";
    case GrammarFaultKind::kUndefinedNonterminal:
      return where + "error: " + quoted + " is used but not defined.";
    case GrammarFaultKind::kNoProductions:
      return where + "error: " + quoted + " has no productions.";
    case GrammarFaultKind::kNeverFinishes:
      return where + "error: " + quoted + " can never expand to a finite sentence.";
    case GrammarFaultKind::kUnreachable:
      return where + "warning: " + quoted + " cannot be reached from \"<start>\".";
  }
  return where;
}
