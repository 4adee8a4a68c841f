// A chain of performers linked by shared films: a start performer and the
// connections that lead from it, each naming a film and the performer reached
// through it. A plain value; it does not check that the links share their films.
#ifndef MOVIES_PATH_H_
#define MOVIES_PATH_H_

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "movies/imdb-utils.h"

class path {
 public:
  // One link: the film shared with the performer before, and the performer reached.
  struct connection {
    connection(const film &movie, const std::string &player) : movie(movie), player(player) {}
    film movie;
    std::string player;
  };

  // A chain of length 0 that starts at `player`.
  explicit path(const std::string &player) : startPlayer(player) {}

  // The number of connections.
  int32_t getLength() const { return static_cast<int32_t>(links.size()); }

  // Appends the connection (movie, player).
  void addConnection(const film &movie, const std::string &player);

  // Removes the last connection; does nothing on a chain of length 0.
  void undoConnection();

  // The performer of the last connection, or the start performer when there is
  // none; valid until the chain changes.
  const std::string &getLastPlayer() const;

  // Turns the chain around: it then starts at the last performer and leads
  // through the same films, in the opposite order, back to the start performer.
  void reverse();

  // Writes one line per connection, "\t<before> was in \"<title>\" (<year>) with
  // <player>.", or "[Empty path]" for a chain of length 0; each line ends with endl.
  friend std::ostream &operator<<(std::ostream &os, const path &p);

 private:
  std::string startPlayer;
  std::vector<connection> links;
};

#endif  // MOVIES_PATH_H_
