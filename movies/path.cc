/*
 * Implements the chain of performers: connections are appended and removed at the end, and
 * reversing rebuilds the chain from its last performer.
 */
#include "movies/path.h"

void path::addConnection(const film &movie, const std::string &player) {
  links.push_back(connection(movie, player));
}

void path::undoConnection() {
  if (!links.empty()) links.pop_back();
}

const std::string &path::getLastPlayer() const {
  return links.empty() ? startPlayer : links.back().player;
}

// Link i's film joins player i-1 to player i. Walking from the end, each film is re-added leading
// back to the player before it, and the first film leads back to the start.
void path::reverse() {
  path reversed(getLastPlayer());
  for (size_t i = links.size(); i-- > 1;) {
    reversed.addConnection(links[i].movie, links[i - 1].player);
  }
  if (!links.empty()) reversed.addConnection(links[0].movie, startPlayer);
  *this = reversed;
}

std::ostream &operator<<(std::ostream &os, const path &p) {
  if (p.links.empty()) return os << "[Empty path]" << std::endl;
  const std::string *before = &p.startPlayer;
  for (const path::connection &link : p.links) {
    os << "\t" << *before << " was in "
       << "\"" << link.movie.title << "\" (" << link.movie.year << ") with " << link.player << "."
       << std::endl;
    before = &link.player;
  }
  return os;
}
