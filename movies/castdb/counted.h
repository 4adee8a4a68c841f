// A count with its noun, which agrees with it: "1 film", "2 films".
#ifndef MOVIES_CASTDB_COUNTED_H_
#define MOVIES_CASTDB_COUNTED_H_

#include <stdint.h>

#include <string>

// `count` and `noun`, with an "s" unless the count is 1.
inline std::string counted(uint64_t count, const std::string &noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

#endif  // MOVIES_CASTDB_COUNTED_H_
