// castdb's command line: the command, its options (anywhere among its operands,
// up to a "--", which ends them) and its operands, read and checked before any
// work starts.
#ifndef MOVIES_CASTDB_CASTDB_ARGUMENTS_H_
#define MOVIES_CASTDB_CASTDB_ARGUMENTS_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "movies/castdb/synthetic-credits.h"
#include "movies/castdb/title-import.h"

enum class CastdbCommand { kBuild, kImport, kSynth, kCheck, kFind, kHelp, kVersion };

struct CastdbArguments {
  CastdbCommand command = CastdbCommand::kHelp;
  // build: the list and the data root; import: the three files and the data
  // root; synth: the data root; check: the path; find: the path, then the words.
  std::vector<std::string> operands;
  bool writeNameIndex = true;  // build, import and synth; --no-name-index
  ImportOptions import;        // import's --types, --categories and --adult
  SyntheticScale scale{};      // synth's four counts
  size_t findLimit = 20;       // find's --limit; 0 there asks for every name
};

// Reads castdb's command line into `arguments`. Returns false on a mistake,
// with `mistake` set to a line that names the argument or value at fault, or
// empty when the usage alone says what is missing; `arguments->command` is then
// the command named, when there is one.
bool parseCastdbArguments(int argc, const char *const *argv, CastdbArguments *arguments,
                          std::string *mistake);

#endif  // MOVIES_CASTDB_CASTDB_ARGUMENTS_H_
