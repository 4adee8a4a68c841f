// The credits of a movie database being built: performers, films, and who
// appeared in what, kept in the order they were given. Input readers fill it; the
// data writer lays it out.
#ifndef MOVIES_CASTDB_MOVIE_CREDITS_H_
#define MOVIES_CASTDB_MOVIE_CREDITS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The longest name or title in bytes: far more than any real one, and short
// enough that hundreds fit in the data files and the name index.
inline constexpr size_t kLongestText = 4 << 20;

class MovieCredits {
 public:
  struct Performer {
    std::string name;
    std::vector<uint32_t> films;  // indexes into films(), in the order given
  };
  struct Film {
    std::string title;
    int year;
    std::vector<uint32_t> cast;  // indexes into performers(), in the order given
  };

  // Declares a performer, who may have no films. Returns false with `problem` set
  // when the name is empty, longer than kLongestText or holds a NUL byte.
  bool addPerformer(std::string_view name, std::string *problem);

  // Records that the performer appeared in the film, declaring both as needed; a
  // credit given before is kept once. Returns false with `problem` set, and nothing
  // changed, for an empty name or title, one longer than kLongestText, a NUL
  // byte in either, a year outside
  // 1772 to 2027, or a performer or cast list that is already 32,767 long.
  bool addCredit(std::string_view name, std::string_view title, int year, std::string *problem);

  // Puts each performer's films in order of year, then title.
  void orderFilmsByYearThenTitle();

  const std::vector<Performer> &performers() const { return performers_; }
  const std::vector<Film> &films() const { return films_; }

 private:
  static bool checkText(std::string_view text, const char *what, std::string *problem);
  static std::string filmKey(std::string_view title, int year);

  std::vector<Performer> performers_;
  std::vector<Film> films_;
  std::unordered_map<std::string, uint32_t> performerIndexes_;
  std::unordered_map<std::string, uint32_t> filmIndexes_;  // by filmKey()
  std::unordered_set<uint64_t> credits_;                   // performer << 32 | film
};

#endif  // MOVIES_CASTDB_MOVIE_CREDITS_H_
