/*
 * Turns castdb's argv into a CastdbArguments in one pass: the command word is looked up in a table
 * that also bounds its operand count, then each later argument is an option, the "--" that ends
 * options, or an operand. Options go through takeOption, which knows which commands accept each
 * one and may consume the following argument as its value. Counts are read by parseCount, comma
 * lists by splitList, and synth's four counts are converted by takeScale only after every operand
 * has been gathered.
 */
#include "movies/castdb/castdb-arguments.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <sstream>

namespace {

struct CommandInfo {
  const char *name;
  CastdbCommand command;
  // Operand bounds checked by parseCastdbArguments; find's SIZE_MAX lets it take any number of
  // words after its path.
  size_t fewestOperands, mostOperands;
};

// --help and --version are looked up as commands with no operands, so they are recognised only as
// the first argument.
const CommandInfo kCommands[] = {
    {"build", CastdbCommand::kBuild, 2, 2},       {"import", CastdbCommand::kImport, 4, 4},
    {"synth", CastdbCommand::kSynth, 5, 5},       {"check", CastdbCommand::kCheck, 1, 1},
    {"find", CastdbCommand::kFind, 2, SIZE_MAX},  {"--help", CastdbCommand::kHelp, 0, 0},
    {"--version", CastdbCommand::kVersion, 0, 0},
};

// Reads a whole decimal count no larger than `most`; false for anything else.
bool parseCount(const std::string &text, uint64_t most, uint64_t *value) {
  // The leading-digit test refuses what strtoull would otherwise accept: leading blanks, "+5", and
  // "-1", which it turns into 18446744073709551615 without setting errno.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char *end;
  errno = 0;
  unsigned long long parsed = strtoull(text.c_str(), &end, 10);
  // errno catches a number past 64 bits, such as 18446744073709551616, which strtoull clamps with
  // ERANGE.
  if (*end != '\0' || errno != 0 || parsed > most) return false;
  *value = parsed;
  return true;
}

// The comma-separated entries of an option's value; false when one is empty.
bool splitList(const std::string &value, std::vector<std::string> *entries) {
  entries->clear();
  std::istringstream in(value);
  for (std::string entry; std::getline(in, entry, ',');) {
    if (entry.empty()) return false;
    entries->push_back(entry);
  }
  // getline yields no empty piece after a final comma, so "actor," gives just "actor" and only
  // this last test refuses it; an empty value fails on the empty list before back() is reached. On
  // failure the list may keep the entries read so far.
  return !entries->empty() && value.back() != ',';
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// Takes the option `name` of `command`, reading its value from `value` when it
// has one. False with `mistake` set when the command has no such option or the
// value is wrong.
bool takeOption(const std::string &commandName, CastdbCommand command, const std::string &name,
                const char *value, bool *usedValue, CastdbArguments *arguments,
                std::string *mistake) {
  *usedValue = false;
  // Only commands that write data take --no-name-index; the two flag options need no value, so
  // they return before one is looked at.
  bool writes = command == CastdbCommand::kBuild || command == CastdbCommand::kImport ||
                command == CastdbCommand::kSynth;
  if (name == "--no-name-index" && writes) {
    arguments->writeNameIndex = false;
    return true;
  }
  if (name == "--adult" && command == CastdbCommand::kImport) {
    arguments->import.includeAdult = true;
    return true;
  }
  bool isList = (name == "--types" || name == "--categories") && command == CastdbCommand::kImport;
  bool isLimit = name == "--limit" && command == CastdbCommand::kFind;
  if (!isList && !isLimit) {
    *mistake = commandName + " has no option " + quoted(name);
    return false;
  }
  // The next argument is taken as the value whatever it looks like, so "--types --adult" reads
  // "--adult" as the type list.
  if (value == nullptr) {
    *mistake = "the option " + quoted(name) + " needs a value";
    return false;
  }
  *usedValue = true;
  if (isList) {
    std::vector<std::string> *list =
        name == "--types" ? &arguments->import.titleTypes : &arguments->import.categories;
    if (splitList(value, list)) return true;
    *mistake = "the list " + quoted(value) + " of " + name + " has an empty entry";
    return false;
  }
  uint64_t limit;
  // No file holds more than INT32_MAX names.
  if (!parseCount(value, UINT32_MAX, &limit)) {
    *mistake = "the limit " + quoted(value) + " is not a count up to 4294967295";
    return false;
  }
  // A limit of 0 becomes INT32_MAX; any other value up to 4294967295 is kept as given.
  arguments->findLimit = limit == 0 ? INT32_MAX : static_cast<size_t>(limit);
  return true;
}

// Reads synth's four counts from its first operands.
bool takeScale(const std::vector<std::string> &operands, SyntheticScale *scale,
               std::string *mistake) {
  const char *what[] = {"the number of performers", "the number of films", "the number of credits",
                        "the seed"};
  // Performers and films are capped at UINT32_MAX so the casts below lose nothing; the caller has
  // already made sure at least five operands exist.
  const uint64_t most[] = {UINT32_MAX, UINT32_MAX, UINT64_MAX, UINT64_MAX};
  uint64_t counts[4];
  for (int i = 0; i < 4; i++) {
    if (!parseCount(operands[i], most[i], &counts[i])) {
      *mistake = std::string(what[i]) + " " + quoted(operands[i]) + " is not a count up to " +
                 std::to_string(most[i]);
      return false;
    }
  }
  *scale = {static_cast<uint32_t>(counts[0]), static_cast<uint32_t>(counts[1]), counts[2],
            counts[3]};
  return true;
}

}  // namespace

bool parseCastdbArguments(int argc, const char *const *argv, CastdbArguments *arguments,
                          std::string *mistake) {
  // Clearing first lets an empty mistake mean the usage alone explains the failure, as with argc
  // below 2 or too few operands.
  mistake->clear();
  if (argc < 2) return false;
  const std::string name = argv[1];
  const CommandInfo *info = nullptr;
  for (const CommandInfo &known : kCommands) {
    if (name == known.name) info = &known;
  }
  if (info == nullptr) {
    *mistake = "unknown command " + quoted(name);
    return false;
  }
  // Set before the loop so a later failure still reports which command was named, letting the
  // caller choose find's own usage.
  arguments->command = info->command;
  // With options ended from the start, "--help me" counts "me" as an operand, which then fails
  // against the zero-operand limit.
  bool optionsEnded =
      info->command == CastdbCommand::kHelp || info->command == CastdbCommand::kVersion;
  for (int i = 2; i < argc; i++) {
    std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.compare(0, 2, "--") == 0) {
      bool usedValue;
      const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
      if (!takeOption(name, info->command, argument, value, &usedValue, arguments, mistake)) {
        return false;
      }
      // Skips the argument consumed as the option's value.
      if (usedValue) i++;
    } else if (arguments->operands.size() == info->mostOperands) {
      *mistake = "one argument too many: " + quoted(argument);
      return false;
    } else {
      arguments->operands.push_back(argument);
    }
  }
  // Too few operands fails with an empty mistake; synth's counts are parsed only once all five
  // operands are known to be present.
  if (arguments->operands.size() < info->fewestOperands) return false;
  return info->command != CastdbCommand::kSynth ||
         takeScale(arguments->operands, &arguments->scale, mistake);
}
