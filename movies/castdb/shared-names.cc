#include "movies/castdb/shared-names.h"

#include <unordered_map>

std::string romanNumeral(unsigned number) {
  static const struct {
    unsigned value;
    const char *digits;
  } kDigits[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                 {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                 {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string numeral;
  for (const auto &digit : kDigits) {
    for (; number >= digit.value; number -= digit.value) numeral += digit.digits;
  }
  return numeral;
}

// A name and its group as one text: a NUL cannot occur in a stored name.
static std::string keyOf(std::string_view name, int group) {
  std::string key(name);
  key += '\0';
  key += std::to_string(group);
  return key;
}

std::vector<std::string> distinguishSharedNames(const std::vector<NamedEntry> &entries) {
  // Every key in use, with the next numeral to try for it; 0 while its plain name
  // has not yet been handed out. Numbered names join it as they are given.
  std::unordered_map<std::string, unsigned> nextNumeral;
  for (const NamedEntry &entry : entries) nextNumeral.emplace(keyOf(entry.name, entry.group), 0);
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const NamedEntry &entry : entries) {
    unsigned &numeral = nextNumeral[keyOf(entry.name, entry.group)];
    if (numeral == 0) {
      numeral = 2;
      names.emplace_back(entry.name);
      continue;
    }
    for (;;) {
      std::string numbered = std::string(entry.name) + " (" + romanNumeral(numeral++) + ")";
      if (nextNumeral.emplace(keyOf(numbered, entry.group), 2).second) {
        names.push_back(std::move(numbered));
        break;
      }
    }
  }
  return names;
}
