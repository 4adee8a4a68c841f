/*
 * Tests parseCastdbArguments through a helper that splits a command line at blanks and puts the
 * program name first. Table-driven cases cover where options may appear, the fields each one sets,
 * the values read for import's lists and synth's counts, and the exact mistake line for each kind
 * of error, including the empty mistake of a bare usage failure.
 */
#include "movies/castdb/castdb-arguments.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Parses `line`, split at blanks, after the program's name.
bool parse(const std::string &line, CastdbArguments *arguments, std::string *mistake) {
  std::vector<std::string> words{"castdb"};
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<const char *> argv;
  // The pointers refer into words, which lives until parse returns, so argv stays valid for the
  // whole call.
  for (const std::string &word : words) argv.push_back(word.c_str());
  return parseCastdbArguments(static_cast<int>(argv.size()), argv.data(), arguments, mistake);
}

std::string joined(const std::vector<std::string> &words) {
  std::string text;
  // Joins with single blanks, so an empty operand list compares as "" and a split list compares as
  // blank-separated words.
  for (const std::string &word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST(CastdbArgumentsTest, TakesOptionsAnywhereBeforeADoubleDash) {
  struct Case {
    std::string line;
    CastdbCommand command;
    std::string operands;
    bool writeNameIndex;
    size_t findLimit;
  } cases[] = {
      {"build list.tsv db", CastdbCommand::kBuild, "list.tsv db", true, 20},
      {"build list.tsv db --no-name-index", CastdbCommand::kBuild, "list.tsv db", false, 20},
      {"synth 300 --no-name-index 80 1000 5 db", CastdbCommand::kSynth, "300 80 1000 5 db", false,
       20},
      {"find db --limit 1 anna", CastdbCommand::kFind, "db anna", true, 1},
      {"find --limit 0 db anna berg", CastdbCommand::kFind, "db anna berg", true, INT32_MAX},
      {"find db -- --limit 1", CastdbCommand::kFind, "db --limit 1", true, 20},
      {"build -- --odd-name.tsv db", CastdbCommand::kBuild, "--odd-name.tsv db", true, 20},
      {"check db", CastdbCommand::kCheck, "db", true, 20},
      {"--version", CastdbCommand::kVersion, "", true, 20},
  };
  // Each case starts from a fresh CastdbArguments, so the defaults, such as findLimit 20, show
  // that a left-out option changes nothing; the synth case puts an option between its counts, and
  // the "--" cases keep option-like words as operands.
  for (const Case &c : cases) {
    CastdbArguments arguments;
    std::string mistake;
    ASSERT_TRUE(parse(c.line, &arguments, &mistake)) << c.line << ": " << mistake;
    EXPECT_EQ(c.command, arguments.command) << c.line;
    EXPECT_EQ(c.operands, joined(arguments.operands)) << c.line;
    EXPECT_EQ(c.writeNameIndex, arguments.writeNameIndex) << c.line;
    EXPECT_EQ(c.findLimit, arguments.findLimit) << c.line;
  }
}

TEST(CastdbArgumentsTest, ReadsImportListsAndSynthCounts) {
  CastdbArguments arguments;
  std::string mistake;
  // Options of both kinds sit between operands, and the values after --types and --categories are
  // not counted as operands.
  ASSERT_TRUE(
      parse("import n t --types movie,short p --adult --categories self db", &arguments, &mistake))
      << mistake;
  EXPECT_EQ("n t p db", joined(arguments.operands));
  EXPECT_EQ("movie short", joined(arguments.import.titleTypes));
  EXPECT_EQ("self", joined(arguments.import.categories));
  EXPECT_TRUE(arguments.import.includeAdult);

  CastdbArguments synth;
  // Every count at the largest value its field accepts: credits at UINT64_MAX and the seed at
  // 4294967295.
  ASSERT_TRUE(parse("synth 300 80 18446744073709551615 4294967295 db", &synth, &mistake))
      << mistake;
  EXPECT_EQ(300u, synth.scale.performers);
  EXPECT_EQ(80u, synth.scale.films);
  EXPECT_EQ(UINT64_MAX, synth.scale.credits);
  EXPECT_EQ(4294967295u, synth.scale.seed);
}

TEST(CastdbArgumentsTest, NamesTheArgumentAtFault) {
  struct Case {
    // The first three cases lack a command or enough operands, where only the usage is printed and
    // the mistake stays empty.
    std::string line, mistake;
  } cases[] = {
      {"", ""},
      {"build only-one", ""},
      {"find db", ""},
      {"fnd db ada", "unknown command \"fnd\""},
      {"import --types movie,,short n t p db",
       "the list \"movie,,short\" of --types has an empty entry"},
      {"import --categories actor, n t p db",
       "the list \"actor,\" of --categories has an empty entry"},
      {"import --types", "the option \"--types\" needs a value"},
      {"import --limit 3 n t p db", "import has no option \"--limit\""},
      {"build --latin1 l db", "build has no option \"--latin1\""},
      {"check --no-name-index db", "check has no option \"--no-name-index\""},
      {"find --limit x db a", "the limit \"x\" is not a count up to 4294967295"},
      {"find --limit -1 db a", "the limit \"-1\" is not a count up to 4294967295"},
      {"find --limit 4294967296 db a", "the limit \"4294967296\" is not a count up to 4294967295"},
      {"find db a --limit", "the option \"--limit\" needs a value"},
      {"build a b c", "one argument too many: \"c\""},
      {"--help me", "one argument too many: \"me\""},
      {"synth 10 5 x 1 db",
       "the number of credits \"x\" is not a count up to 18446744073709551615"},
      {"synth 4294967296 5 20 1 db",
       "the number of performers \"4294967296\" is not a count up to 4294967295"},
      {"synth 300 80 1000 +5 db", "the seed \"+5\" is not a count up to 18446744073709551615"},
  };
  for (const Case &c : cases) {
    CastdbArguments arguments;
    // Preset to "unset" so that a case expecting an empty mistake proves the parser cleared it
    // rather than leaving it alone.
    std::string mistake = "unset";
    EXPECT_FALSE(parse(c.line, &arguments, &mistake)) << c.line;
    EXPECT_EQ(c.mistake, mistake) << c.line;
  }
}

}  // namespace
