#include "movies/castdb/synthetic-credits.h"

#include <math.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "movies/castdb/counted.h"
#include "movies/castdb/shared-names.h"
#include "movies/records/movie-data-format.h"

namespace {

const uint32_t kTailLength = 10;       // two-person films in the tail
const uint32_t kFilmsPerIsland = 200;  // one island film per this many films
const uint32_t kLargestBusyCareer = 20000;
const uint32_t kSmallestCast = 2;
const uint32_t kLargestUsualCast = 40;
const uint32_t kLargestCast = 499;     // only films drawn with a large cast grow past 40
const double kCareerSkew = 1.6;        // Pareto exponent of the performers' weights
const double kLargeCastShare = 0.004;  // films with a cast of 100 to 499
const int kFirstYear = 1900;
const int kYears = 126;  // 1900 to 2025

// splitmix64: small, fast and the same everywhere, unlike the standard
// distributions, whose results differ between libraries.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // Uniform in [0, n), n > 0.
  uint64_t below(uint64_t n) {
    return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
  }

  // Uniform in [0, 1).
  double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t state_;
};

const char *const kFirstStarts[] = {"Al",   "Bran", "Cor", "Dal", "El",  "Fen", "Gar", "Hal",
                                    "Is",   "Jor",  "Kel", "Lor", "Mar", "Nor", "Or",  "Per",
                                    "Quin", "Ros",  "Sel", "Tam", "Ul",  "Val", "Wen", "Yor",
                                    "Zel",  "Ast",  "Bel", "Cal", "Dor", "Ev",  "Fal", "Gwen"};
const char *const kFirstEnds[] = {"a",    "en", "ia",  "o",  "is",  "an",   "wyn", "ric",
                                  "ette", "us", "ine", "or", "ard", "ella", "im",  "eth"};
const char *const kLastStarts[] = {
    "Ash",   "Black",  "Bram",  "Crow", "Dun",  "Fair", "Gil",   "Hart",  "Ire",   "Kes",
    "Lang",  "Mor",    "North", "Oak",  "Pen",  "Quil", "Raven", "Stone", "Thorn", "Vane",
    "West",  "Yar",    "Elm",   "Fox",  "Glen", "Holl", "Ing",   "Jess",  "Kirk",  "Lind",
    "Marsh", "Nether", "Orr",   "Pike", "Rush", "Sand", "Tall",  "Umber", "Wold",  "Brack"};
const char *const kLastEnds[] = {"wick",  "ford",  "ley",     "ridge", "ton",   "by",
                                 "dale",  "worth", "stead",   "holt",  "more",  "field",
                                 "gate",  "well",  "thwaite", "combe", "garth", "mere",
                                 "hurst", "brook", "shaw",    "wood",  "croft", "den"};
const char *const kAdjectives[] = {
    "Amber",    "Broken",    "Crooked",  "Dusty",     "Frozen",  "Gilded",  "Glass",    "Hollow",
    "Humming",  "Iron",      "Lonely",   "Narrow",    "Paper",   "Quiet",   "Restless", "Salted",
    "Silent",   "Tangled",   "Velvet",   "Wandering", "Yellow",  "Ashen",   "Bitter",   "Copper",
    "Drifting", "Early",     "Faded",    "Golden",    "Hidden",  "Idle",    "Jagged",   "Kindly",
    "Last",     "Midnight",  "Northern", "Open",      "Painted", "Rusted",  "Sleeping", "Tidal",
    "Upper",    "Vanishing", "Winter",   "Crimson",   "Distant", "Falling", "Silver",   "Woven"};
const char *const kNouns[] = {
    "Anchor",  "Barrow",  "Cartwheel", "Ferry",      "Gazebo",      "Harbor",   "Hedgerow",
    "Kettle",  "Ladder",  "Mill",      "Orchard",    "Pylon",       "Quarry",   "Rookery",
    "Signal",  "Teacup",  "Umbrella",  "Viaduct",    "Weathervane", "Granary",  "Lantern",
    "Bridge",  "Compass", "Dovecote",  "Embankment", "Fountain",    "Garden",   "Hourglass",
    "Island",  "Jetty",   "Keepsake",  "Lighthouse", "Meadow",      "Nest",     "Observatory",
    "Pantry",  "Quay",    "River",     "Staircase",  "Tower",       "Valley",   "Windmill",
    "Almanac", "Bellows", "Canal",     "Dune",       "Estuary",     "Foundry",  "Greenhouse",
    "Hayloft", "Inkwell", "Junction",  "Kiln",       "Locket",      "Mirror",   "Needle",
    "Oasis",   "Pier",    "Reservoir", "Sundial",    "Thimble",     "Aqueduct", "Chimney",
    "Workshop"};

template <typename T, size_t N>
constexpr uint64_t countOf(const T (&)[N]) {
  return N;
}

// A step through [0, total) that visits every value once, so that consecutive
// indexes get unrelated names and no name repeats.
uint64_t coprimeStride(uint64_t total) {
  uint64_t stride = 1000003;
  while (std::gcd(stride, total) != 1) stride += 2;
  return stride;
}

// "", then " (II)", " (III)" and so on: how the dataset tells namesakes apart.
std::string namesakeSuffix(uint64_t round) {
  return round == 0 ? "" : " (" + romanNumeral(static_cast<unsigned>(round + 1)) + ")";
}

// The name of performer `index`: distinct for distinct indexes.
std::string performerName(uint64_t index) {
  const uint64_t firsts = countOf(kFirstStarts) * countOf(kFirstEnds);
  const uint64_t lasts = countOf(kLastStarts) * countOf(kLastEnds);
  const uint64_t total = firsts * lasts * 27;  // no middle initial, or A. to Z.
  uint64_t code = index % total * coprimeStride(total) % total;
  uint64_t first = code % firsts, last = code / firsts % lasts, initial = code / firsts / lasts;
  std::string name = std::string(kFirstStarts[first / countOf(kFirstEnds)]) +
                     kFirstEnds[first % countOf(kFirstEnds)] + " ";
  if (initial > 0) name += std::string(1, static_cast<char>('A' + initial - 1)) + ". ";
  return name + kLastStarts[last / countOf(kLastEnds)] + kLastEnds[last % countOf(kLastEnds)] +
         namesakeSuffix(index / total);
}

// The title and year of film `index`: distinct for distinct indexes.
void filmTitle(uint64_t index, std::string *title, int *year) {
  const uint64_t adjectives = countOf(kAdjectives), nouns = countOf(kNouns);
  const uint64_t pairs = adjectives * nouns;
  const uint64_t titles = 2 * pairs + nouns * pairs + nouns * nouns;
  const uint64_t total = titles * kYears;
  uint64_t code = index % total * coprimeStride(total) % total;
  *year = kFirstYear + static_cast<int>(code % kYears);
  uint64_t t = code / kYears;
  auto pair = [&](uint64_t p) {
    return std::string(kAdjectives[p / nouns]) + " " + kNouns[p % nouns];
  };
  if (t < pairs) {
    *title = "The " + pair(t);
  } else if (t < 2 * pairs) {
    *title = pair(t - pairs);
  } else if (t < 2 * pairs + nouns * pairs) {
    t -= 2 * pairs;
    *title = std::string(kNouns[t / pairs]) + " of the " + pair(t % pairs);
  } else {
    t -= 2 * pairs + nouns * pairs;
    *title = std::string("The ") + kNouns[t / nouns] + " and the " + kNouns[t % nouns];
  }
  if (index >= total) *title += " " + std::to_string(index / total + 1);
}

// How many performers each film of the giant part casts, summing to `credits`.
std::vector<uint32_t> drawCastSizes(uint32_t films, uint64_t credits, Random *random) {
  double usualExtra = std::max(0.5, static_cast<double>(credits) / films - 6.2);
  std::vector<uint32_t> sizes(films);
  uint64_t sum = 0;
  for (uint32_t &size : sizes) {
    if (random->unit() < kLargeCastShare) {
      size = 100 + static_cast<uint32_t>(random->below(kLargestCast - 99));
    } else {
      double extra = -log(1.0 - random->unit()) * usualExtra;
      size = 5 + static_cast<uint32_t>(std::min(extra, double{kLargestUsualCast - 5}));
    }
    sum += size;
  }
  // Nudge random films one performer at a time until the total is exact.
  while (sum != credits) {
    uint32_t &size = sizes[random->below(films)];
    uint32_t ceiling = size > kLargestUsualCast ? kLargestCast : kLargestUsualCast;
    if (sum < credits && size < ceiling) {
      size++;
      sum++;
    } else if (sum > credits && size > kSmallestCast) {
      size--;
      sum--;
    }
  }
  return sizes;
}

// One entry per credit of the giant part, naming its performer: everyone once,
// then the rest drawn by heavy-tailed weights, so that a few careers run to
// thousands of films.
std::vector<uint32_t> drawCreditSlots(uint32_t performers, uint64_t credits, Random *random) {
  std::vector<double> reach(performers);
  double total = 0;
  for (double &r : reach) {
    total += pow(1.0 - random->unit(), -1.0 / kCareerSkew);
    r = total;
  }
  std::vector<uint32_t> slots(credits);
  std::vector<uint32_t> careers(performers, 1);
  std::iota(slots.begin(), slots.begin() + performers, 0);
  for (uint64_t i = performers; i < credits;) {
    uint32_t chosen = static_cast<uint32_t>(
        std::upper_bound(reach.begin(), reach.end(), random->unit() * total) - reach.begin());
    if (chosen >= performers || careers[chosen] >= kLargestBusyCareer) continue;
    careers[chosen]++;
    slots[i++] = chosen;
  }
  for (uint64_t i = credits - 1; i > 0; i--) std::swap(slots[i], slots[random->below(i + 1)]);
  return slots;
}

bool add(MovieCredits *credits, uint64_t performer, uint64_t film, std::string *problem) {
  std::string title;
  int year;
  filmTitle(film, &title, &year);
  return credits->addCredit(performerName(performer), title, year, problem);
}

// Why `scale` makes no database with `islanders` performers on islands and
// `reserved` films kept for the tail and the islands, and what would; empty
// when it makes one. Each performer has a film, each film two performers, the
// usual casts at most kLargestUsualCast and careers at most kLargestBusyCareer.
std::string whyNot(const SyntheticScale &scale, uint64_t islanders, uint64_t reserved) {
  if (scale.performers < 100 || scale.films < 50) {
    return "it needs at least 100 performers and 50 films";
  }
  if (islanders * 2 > scale.performers) {
    return "the islands of its films hold " + counted(islanders, "performer") +
           ", so it needs at least " + std::to_string(islanders * 2) + " performers";
  }
  uint64_t fewest = std::max<uint64_t>(scale.performers + kTailLength,
                                       islanders + 2 * kTailLength + 2 * (scale.films - reserved));
  uint64_t most =
      std::min<uint64_t>(islanders + 2 * kTailLength + kLargestUsualCast * (scale.films - reserved),
                         uint64_t{kLargestBusyCareer} * scale.performers);
  if (scale.credits >= fewest && scale.credits <= most) return "";
  if (fewest > most) {
    return "its films hold at most " + counted(most, "credit") + ", fewer than one a performer";
  }
  return "with these performers and films it makes " + std::to_string(fewest) + " to " +
         std::to_string(most) + " credits";
}

}  // namespace

bool makeSyntheticCredits(const SyntheticScale &scale, MovieCredits *credits,
                          std::string *problem) {
  Random random(scale.seed);
  // Island casts of 3 to 6, drawn first so that the giant part gets the rest.
  std::vector<uint32_t> islandCasts(std::max<uint32_t>(1, scale.films / kFilmsPerIsland));
  uint64_t islanders = 0;
  for (uint32_t &cast : islandCasts) islanders += cast = 3 + random.below(4);
  const uint64_t reserved = kTailLength + islandCasts.size();
  std::string why = whyNot(scale, islanders, reserved);
  if (!why.empty()) {
    *problem = "cannot invent a database of " + counted(scale.performers, "performer") + ", " +
               counted(scale.films, "film") + " and " + counted(scale.credits, "credit") + ": " +
               why;
    return false;
  }
  const uint32_t mainPerformers = scale.performers - kTailLength - islanders;
  const uint32_t mainFilms = scale.films - reserved;
  const uint64_t mainCredits = scale.credits - islanders - 2 * kTailLength;

  std::vector<uint32_t> castSizes = drawCastSizes(mainFilms, mainCredits, &random);
  std::vector<uint32_t> slots = drawCreditSlots(mainPerformers, mainCredits, &random);
  uint64_t slot = 0;
  for (uint32_t film = 0; film < mainFilms; film++) {
    for (uint32_t i = 0; i < castSizes[film]; i++) {
      if (!add(credits, slots[slot++], film, problem)) return false;
    }
  }
  // The tail starts at the first performer of the first film.
  uint64_t previous = slots[0];
  for (uint32_t i = 0; i < kTailLength; i++) {
    uint64_t film = mainFilms + i, performer = mainPerformers + i;
    if (!add(credits, previous, film, problem) || !add(credits, performer, film, problem)) {
      return false;
    }
    previous = performer;
  }
  uint64_t islander = mainPerformers + kTailLength;
  for (uint32_t i = 0; i < islandCasts.size(); i++) {
    for (uint32_t member = 0; member < islandCasts[i]; member++) {
      if (!add(credits, islander++, mainFilms + kTailLength + i, problem)) return false;
    }
  }
  return true;
}
