/*
 * Parses grammagen's command line into an Options record and writes its usage. parseOptions walks
 * the arguments in order and sets flags directly. For --seed and --count it hands the argument
 * after them to parseOptionValue, which builds the error text and leaves the digits and the range
 * to parseNumber. The first argument not starting with "-", or the one after "--", becomes the
 * grammar file's name and ends the walk.
 */
#include "grammar/options.h"

#include <limits.h>

namespace {

// Reads `text` as a whole decimal number from `low` to `high`: digits only, no sign
// or blanks.
bool parseNumber(const std::string &text, unsigned long long low, unsigned long long high,
                 unsigned long long *value) {
  if (text.empty()) return false;
  unsigned long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned long long>(c - '0');
    // Checking after each digit ends the loop once the number passes `high`, so a long run such as
    // 99999999999999999999999 fails before number * 10 can outgrow unsigned long long. This holds
    // as long as high * 10 + 9 fits.
    if (number > high) return false;
  }
  // Digits can only raise the number, so the lower bound is checked once at the end; "0" for
  // --count fails here.
  if (number < low) return false;
  *value = number;
  return true;
}

// Reads `text`, the argument after `option` or null when there is none, as a whole
// number from `low` to `high`.
bool parseOptionValue(const std::string &option, const char *text, unsigned long long low,
                      unsigned long long high, unsigned long long *value, std::string *err) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  if (text == nullptr) {
    *err = "\"" + option + "\" needs a whole number from " + range + " after it";
    return false;
  }
  if (!parseNumber(text, low, high, value)) {
    *err = "\"" + option + "\" needs a whole number from " + range + ", not \"" + text + "\"";
    return false;
  }
  return true;
}

void setGrammarFileName(const std::string &name, Options *options) {
  options->grammarFileGiven = true;
  options->grammarFileName = name;
}

}  // namespace

bool parseOptions(int argc, const char *const argv[], Options *options, std::string *err) {
  for (int i = 1; i < argc; i++) {
    const std::string argument = argv[i];
    if (argument == "--") {
      // After "--" the next argument is the file name even if it starts with "-" or is "--"
      // itself. With nothing after it, no name is set and parsing still succeeds.
      if (i + 1 < argc) setGrammarFileName(argv[i + 1], options);
      return true;
    }
    // An empty argument is taken as a file name, not as an option.
    if (argument.empty() || argument[0] != '-') {
      setGrammarFileName(argument, options);
      return true;
    }
    // Taken before the option is known, so --seed and --count can report a missing value as null.
    const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long long value;
    if (argument == "--help") {
      options->help = true;
      return true;
    } else if (argument == "--version") {
      options->version = true;
      return true;
    } else if (argument == "--check") {
      options->check = true;
    } else if (argument == "--strict") {
      options->strict = true;
    } else if (argument == "--seed") {
      if (!parseOptionValue(argument, next, 0, UINT_MAX, &value, err)) return false;
      options->seedGiven = true;
      // The cast keeps the value, since parseNumber already capped it at UINT_MAX.
      options->seed = static_cast<unsigned int>(value);
      // Steps over the value so the loop does not take it for the file name.
      i++;
    } else if (argument == "--count") {
      if (!parseOptionValue(argument, next, 1, INT_MAX, &value, err)) return false;
      options->countGiven = true;
      options->count = static_cast<int>(value);
      i++;
    } else {
      *err = "unknown option \"" + argument + "\"";
      return false;
    }
  }
  return true;
}

void printUsage(std::ostream &out) {
  out << "Usage: grammagen [--seed N] [--count N] [--] <path to grammar text file>\n"
         "       grammagen --check [--strict] [--] <path to grammar text file>\n"
         "       grammagen --help | --version\n"
         "Prints random sentences drawn from the grammar's <start>.\n"
         "  --seed N   draw with seed N, so that a run can be repeated\n"
         "  --count N  print N sentences instead of 3\n"
         "  --check    report undefined, unreachable and endless nonterminals, braces\n"
         "             and semicolons out of place, text the reader drops, definitions\n"
         "             replaced, with their lines, and draw nothing\n"
         "  --strict   with --check, fail on warnings as on errors\n"
         "  --help     print this usage\n"
         "  --version  print the version\n"
         "A grammar file whose name starts with \"-\" is named after \"--\".\n";
  out.flush();
}
