/*
 * Tests parseOptions and printUsage. A helper puts the program's name first, as argv would hold
 * it, and collects the result, the options and the error. Table-driven cases check accepted
 * command lines field by field, where --strict and --version may stand, and the exact error text
 * for unknown options and unfit numbers. A last test checks that the usage names each option and
 * ends with a newline.
 */
#include "grammar/options.h"

#include <sstream>
#include <vector>

#include "gtest/gtest.h"

namespace {

struct Parsed {
  bool ok;
  Options options;
  std::string err;
};

// The vector is taken by value, so the program name is inserted into a copy; data() stays valid
// because the vector is not changed during the call.
Parsed parse(std::vector<const char *> arguments) {
  arguments.insert(arguments.begin(), "grammagen");
  Parsed parsed;
  parsed.ok = parseOptions(static_cast<int>(arguments.size()), arguments.data(), &parsed.options,
                           &parsed.err);
  return parsed;
}

TEST(OptionsTest, ReadsOptionsUpToTheGrammarFileName) {
  // Each case lists the arguments and every field expected afterwards; version and strict are
  // checked in the next test.
  struct Case {
    std::vector<const char *> arguments;
    bool help, check, seedGiven;
    unsigned int seed;
    bool countGiven;
    int count;
    bool grammarFileGiven;
    const char *grammarFileName;
  } cases[] = {
      {{}, false, false, false, 0, false, 3, false, ""},
      {{"g"}, false, false, false, 0, false, 3, true, "g"},
      {{"g", "--count", "5", "--bogus"}, false, false, false, 0, false, 3, true, "g"},
      {{"--seed", "7", "--count", "5", "g"}, false, false, true, 7, true, 5, true, "g"},
      {{"--count", "1", "--seed", "0", "--seed", "4294967295", "g"},
       false,
       false,
       true,
       4294967295u,
       true,
       1,
       true,
       "g"},
      {{"--count", "2147483647", "g"}, false, false, false, 0, true, 2147483647, true, "g"},
      {{"--check", "g"}, false, true, false, 0, false, 3, true, "g"},
      {{"--", "-odd"}, false, false, false, 0, false, 3, true, "-odd"},
      {{"--check", "--", "--", "x"}, false, true, false, 0, false, 3, true, "--"},
      {{"--seed", "3", "--"}, false, false, true, 3, false, 3, false, ""},
      {{""}, false, false, false, 0, false, 3, true, ""},
      {{"--help", "--bogus"}, true, false, false, 0, false, 3, false, ""},
      {{"--check", "--help", "g"}, true, true, false, 0, false, 3, false, ""},
  };
  // Arguments after the file name are ignored, even an unknown option, and a second --seed
  // overwrites the first. "--" followed by "--" names a file "--", while "--" with nothing after
  // it leaves no name. An empty argument is a file name, and --help stops the walk but keeps a
  // --check already set.
  for (const Case &c : cases) {
    Parsed parsed = parse(c.arguments);
    std::string arguments;
    for (const char *argument : c.arguments) arguments += std::string(" '") + argument + "'";
    ASSERT_TRUE(parsed.ok) << arguments << ": " << parsed.err;
    const Options &options = parsed.options;
    EXPECT_EQ(options.help, c.help) << arguments;
    EXPECT_EQ(options.check, c.check) << arguments;
    EXPECT_EQ(options.seedGiven, c.seedGiven) << arguments;
    EXPECT_EQ(options.seed, c.seed) << arguments;
    EXPECT_EQ(options.countGiven, c.countGiven) << arguments;
    EXPECT_EQ(options.count, c.count) << arguments;
    EXPECT_EQ(options.grammarFileGiven, c.grammarFileGiven) << arguments;
    EXPECT_EQ(options.grammarFileName, c.grammarFileName) << arguments;
  }
}

TEST(OptionsTest, StrictGoesWithCheckAndVersionEndsTheOptions) {
  Parsed strict = parse({"--strict", "--check", "g"});
  ASSERT_TRUE(strict.ok) << strict.err;
  EXPECT_TRUE(strict.options.strict && strict.options.check);
  EXPECT_EQ(strict.options.grammarFileName, "g");
  // --strict after the file name is never read, because parsing stops at the name.
  EXPECT_FALSE(parse({"--check", "g", "--strict"}).options.strict);
  // --version ends parsing, so the unknown option and the file name after it are neither rejected
  // nor taken.
  Parsed version = parse({"--seed", "4", "--version", "--bogus", "g"});
  ASSERT_TRUE(version.ok) << version.err;
  EXPECT_TRUE(version.options.version);
  EXPECT_FALSE(version.options.grammarFileGiven);
}

TEST(OptionsTest, RejectsUnknownOptionsAndUnfitNumbers) {
  // These texts match what parseOptionValue builds from UINT_MAX and INT_MAX where those are
  // 4294967295 and 2147483647.
  const char *const kSeedRange = "a whole number from 0 to 4294967295";
  const char *const kCountRange = "a whole number from 1 to 2147483647";
  struct Case {
    std::vector<const char *> arguments;
    std::string err;
  } cases[] = {
      {{"--bogus", "g"}, "unknown option \"--bogus\""},
      {{"-", "g"}, "unknown option \"-\""},
      {{"-odd.grammar"}, "unknown option \"-odd.grammar\""},
      {{"--count=5", "g"}, "unknown option \"--count=5\""},
      {{"--seed"}, std::string("\"--seed\" needs ") + kSeedRange + " after it"},
      {{"--seed", "-1", "g"}, std::string("\"--seed\" needs ") + kSeedRange + ", not \"-1\""},
      {{"--seed", "4294967296", "g"},
       std::string("\"--seed\" needs ") + kSeedRange + ", not \"4294967296\""},
      {{"--seed", "99999999999999999999999", "g"},
       std::string("\"--seed\" needs ") + kSeedRange + ", not \"99999999999999999999999\""},
      {{"--seed", "7x", "g"}, std::string("\"--seed\" needs ") + kSeedRange + ", not \"7x\""},
      {{"--count", "0", "g"}, std::string("\"--count\" needs ") + kCountRange + ", not \"0\""},
      {{"--count", "", "g"}, std::string("\"--count\" needs ") + kCountRange + ", not \"\""},
      {{"--count", "+3", "g"}, std::string("\"--count\" needs ") + kCountRange + ", not \"+3\""},
      {{"--count", " 3", "g"}, std::string("\"--count\" needs ") + kCountRange + ", not \" 3\""},
      {{"--count", "2147483648", "g"},
       std::string("\"--count\" needs ") + kCountRange + ", not \"2147483648\""},
      {{"--count", "g"}, std::string("\"--count\" needs ") + kCountRange + ", not \"g\""},
  };
  // A lone "-" and a name starting with "-" count as options, and "--count=5" is not split at "=".
  // An empty, signed or space-led number fails. "--count g" reports g as an unfit value rather
  // than a missing one.
  for (const Case &c : cases) {
    Parsed parsed = parse(c.arguments);
    EXPECT_FALSE(parsed.ok) << c.err;
    EXPECT_EQ(parsed.err, c.err);
  }
}

TEST(OptionsTest, TheUsageNamesEveryOption) {
  std::ostringstream out;
  printUsage(out);
  for (const char *option :
       {"--seed N", "--count N", "--check", "--strict", "--help", "--version", "--"}) {
    EXPECT_NE(out.str().find(option), std::string::npos) << option;
  }
  EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
