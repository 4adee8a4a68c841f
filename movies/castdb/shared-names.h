// Tells apart entries that share a name the way film databases print them: the
// first keeps the plain name, the next ones become "Name (II)", "Name (III)" and so
// on.
#ifndef MOVIES_CASTDB_SHARED_NAMES_H_
#define MOVIES_CASTDB_SHARED_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

// The upper-case Roman numeral of `number` (at least 1); thousands are written as
// repeated "M".
std::string romanNumeral(unsigned number);

struct NamedEntry {
  std::string_view name;
  int group;  // only entries of the same group can clash (a film's year, say)
};

// Returns the name each entry is known by, numbering the entries that share a name
// and group in the order given. A numbered name that is some other entry's own
// name in that group is passed over, so that no two entries end up alike.
std::vector<std::string> distinguishSharedNames(const std::vector<NamedEntry> &entries);

#endif  // MOVIES_CASTDB_SHARED_NAMES_H_
