// The fast castlist listing and castchain search against the plain programs of
// movies/testing/literal-programs, on invented databases laid out in odd ways:
// records left out of either table, namesakes in and out of the table, films
// with equal titles and years, films listed twice in a credit list and
// performers twice in a cast, empty and negative counts, credit and cast lists
// that disagree, records laid out in table order or scattered, names whose byte
// order differs from their case-blind order, and relays of 7 and 8 links. The
// printed text is compared, for several points at which the fast code switches
// from lookups to marked tables.
//
// DIFF_SEEDS (default 300) databases are made from DIFF_FIRST_SEED (default 1)
// on; for thousands, run for example
//   DIFF_SEEDS=5000 build/test-linux/tests/differential_test
// The data files are written in the byte order of the build: little-endian in
// the Linux builds, big-endian in the Solaris build.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "movies/imdb.h"
#include "movies/records/chain-search.h"
#include "movies/records/chain-search_testing.h"
#include "movies/records/movie-data-format.h"
#include "movies/records/movie-data.h"
#include "movies/records/movie-records.h"
#include "movies/records/performer-listing.h"
#include "movies/records/performer-listing_testing.h"
#include "movies/testing/literal-programs.h"
#include "movies/testing/test-data-files.h"

namespace {

struct RawActor {
  std::string name;
  std::vector<int> films;     // movie records
  bool listed = true;         // in the offset table
  int16_t negativeCount = 0;  // when below 0, stored as the count, with no list
};

struct RawMovie {
  std::string title;
  signed char yearByte = 0;
  std::vector<int> cast;  // actor records
  bool listed = true;
  int16_t negativeCount = 0;
};

struct RawDatabase {
  std::vector<RawActor> actors;
  std::vector<RawMovie> movies;
  bool actorsInTableOrder = true;  // else laid out in a shuffled order
  bool moviesInTableOrder = true;
};

std::string describe(const RawDatabase &data) {
  std::ostringstream out;
  out << "actors laid out " << (data.actorsInTableOrder ? "in table order" : "shuffled")
      << ", movies " << (data.moviesInTableOrder ? "in table order" : "shuffled") << "\n";
  for (size_t i = 0; i < data.actors.size(); i++) {
    const RawActor &a = data.actors[i];
    out << "  A" << i << " \"" << a.name << "\"" << (a.listed ? "" : " (left out)");
    if (a.negativeCount < 0) out << " count " << a.negativeCount;
    out << ":";
    for (int f : a.films) out << " M" << f;
    out << "\n";
  }
  for (size_t i = 0; i < data.movies.size(); i++) {
    const RawMovie &m = data.movies[i];
    out << "  M" << i << " \"" << m.title << "\" (" << yearOfYearByte(m.yearByte) << ")"
        << (m.listed ? "" : " (left out)");
    if (m.negativeCount < 0) out << " count " << m.negativeCount;
    out << ":";
    for (int a : m.cast) out << " A" << a;
    out << "\n";
  }
  return out.str();
}

// Lays out one file: the count and table of the listed records in key order,
// then every record, in table order (the unlisted ones slipped in at random
// places) or shuffled.
template <typename Record, typename Key, typename Layout>
std::vector<int32_t> planFile(const std::vector<Record> &records, Key key, Layout layout,
                              bool inTableOrder, std::mt19937 &rng, std::vector<int32_t> *table,
                              uint32_t *size) {
  std::vector<int> listed;
  for (size_t i = 0; i < records.size(); i++) {
    if (records[i].listed) listed.push_back(static_cast<int>(i));
  }
  // Namesakes in a random order among themselves.
  std::shuffle(listed.begin(), listed.end(), rng);
  std::stable_sort(listed.begin(), listed.end(),
                   [&](int a, int b) { return key(records[a]) < key(records[b]); });
  std::vector<int> physical;
  if (inTableOrder) {
    physical = listed;
    for (size_t i = 0; i < records.size(); i++) {
      if (records[i].listed) continue;
      std::uniform_int_distribution<size_t> at(0, physical.size());
      physical.insert(physical.begin() + at(rng), static_cast<int>(i));
    }
  } else {
    physical.resize(records.size());
    std::iota(physical.begin(), physical.end(), 0);
    std::shuffle(physical.begin(), physical.end(), rng);
  }
  std::vector<int32_t> offsets(records.size());
  uint32_t position = 4 + 4 * static_cast<uint32_t>(listed.size());
  for (int i : physical) {
    offsets[i] = static_cast<int32_t>(position);
    position += layout(records[i]);
  }
  table->clear();
  for (int i : listed) table->push_back(offsets[i]);
  *size = position;
  return offsets;
}

void writeRecord(unsigned char *record, const std::string &text, RecordLayout layout,
                 int16_t negativeCount, const std::vector<int> &list,
                 const std::vector<int32_t> &targets) {
  std::copy(text.begin(), text.end(), record);
  int16_t count = negativeCount < 0 ? negativeCount : static_cast<int16_t>(list.size());
  encodeInteger(static_cast<uint16_t>(count), 2, kDataByteOrder, record + layout.countPosition);
  if (negativeCount < 0) return;
  for (size_t i = 0; i < list.size(); i++) {
    encodeInteger(static_cast<uint32_t>(targets[list[i]]), 4, kDataByteOrder,
                  record + layout.listPosition + 4 * i);
  }
}

MovieDataFiles layOut(const RawDatabase &data, std::mt19937 &rng) {
  auto listLength = [](int16_t negativeCount, size_t size) {
    return negativeCount < 0 ? 0 : static_cast<uint32_t>(size);
  };
  std::vector<int32_t> actorTable, movieTable;
  uint32_t actorSize, movieSize;
  std::vector<int32_t> actorOffsets = planFile(
      data.actors, [](const RawActor &a) { return a.name; },
      [&](const RawActor &a) {
        return actorRecordLayout(a.name.size()).listPosition +
               4 * listLength(a.negativeCount, a.films.size());
      },
      data.actorsInTableOrder, rng, &actorTable, &actorSize);
  std::vector<int32_t> movieOffsets = planFile(
      data.movies,
      [](const RawMovie &m) { return std::make_pair(m.title, static_cast<int>(m.yearByte)); },
      [&](const RawMovie &m) {
        return movieRecordLayout(m.title.size()).listPosition +
               4 * listLength(m.negativeCount, m.cast.size());
      },
      data.moviesInTableOrder, rng, &movieTable, &movieSize);
  MovieDataFiles files;
  files.actorData.assign(actorSize, 0);
  files.movieData.assign(movieSize, 0);
  encodeInteger(static_cast<uint32_t>(actorTable.size()), 4, kDataByteOrder,
                files.actorData.data());
  for (size_t i = 0; i < actorTable.size(); i++) {
    encodeInteger(static_cast<uint32_t>(actorTable[i]), 4, kDataByteOrder,
                  files.actorData.data() + 4 + 4 * i);
  }
  encodeInteger(static_cast<uint32_t>(movieTable.size()), 4, kDataByteOrder,
                files.movieData.data());
  for (size_t i = 0; i < movieTable.size(); i++) {
    encodeInteger(static_cast<uint32_t>(movieTable[i]), 4, kDataByteOrder,
                  files.movieData.data() + 4 + 4 * i);
  }
  for (size_t i = 0; i < data.actors.size(); i++) {
    const RawActor &a = data.actors[i];
    writeRecord(files.actorData.data() + actorOffsets[i], a.name, actorRecordLayout(a.name.size()),
                a.negativeCount, a.films, movieOffsets);
  }
  for (size_t i = 0; i < data.movies.size(); i++) {
    const RawMovie &m = data.movies[i];
    unsigned char *record = files.movieData.data() + movieOffsets[i];
    record[m.title.size() + 1] = static_cast<unsigned char>(m.yearByte);
    writeRecord(record, m.title, movieRecordLayout(m.title.size()), m.negativeCount, m.cast,
                actorOffsets);
  }
  return files;
}

// Names from pieces that sort differently by byte and ignoring case, some with
// bytes above 127.
std::string inventName(std::mt19937 &rng) {
  static const char *const kPieces[] = {"al",  "Al",  "AL", "bo",       "Bo",           "zed",
                                        "Zed", "_x",  "x",  "\xc3\xa9", "\xe2\x80\x94", " ",
                                        "ann", "Ann", "o'", "9"};
  std::uniform_int_distribution<int> pieces(1, 3), piece(0, 15);
  std::string name;
  for (int n = pieces(rng); n > 0; n--) name += kPieces[piece(rng)];
  return name;
}

std::string inventTitle(std::mt19937 &rng) {
  static const char *const kWords[] = {"Cab", "Dusk", "dusk", "Apex", "A", "B", "Zoo", "\xc3\x85s"};
  std::uniform_int_distribution<int> words(1, 2), word(0, 7);
  std::string title;
  for (int n = words(rng); n > 0; n--) {
    title += (title.empty() ? "" : " ") + std::string(kWords[word(rng)]);
  }
  return title;
}

bool chance(std::mt19937 &rng, double p) {
  return std::uniform_real_distribution<double>(0, 1)(rng) < p;
}

template <typename T>
T pickFrom(std::mt19937 &rng, const std::vector<T> &values) {
  return values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)];
}

// A database whose oddities are drawn per seed: how many records are left out,
// how often names and films repeat, how far the two sides of a credit disagree.
RawDatabase inventDatabase(std::mt19937 &rng) {
  RawDatabase data;
  // Some databases have no oddity at all: on those the chain search may grow
  // from both ends.
  bool plain = chance(rng, 0.3);
  double leftOut = plain ? 0 : pickFrom<double>(rng, {0, 0, 0.02, 0.1, 0.3});
  double namesake = plain ? 0 : pickFrom<double>(rng, {0, 0.05, 0.2, 0.5});
  double sameFilm = plain ? 0 : pickFrom<double>(rng, {0, 0.05, 0.2});
  double twice = plain ? 0 : pickFrom<double>(rng, {0, 0.05, 0.2});
  double oneSided = plain ? 0 : pickFrom<double>(rng, {0, 0, 0.05, 0.2});
  int numActors = std::uniform_int_distribution<int>(1, 40)(rng);
  int numMovies = std::uniform_int_distribution<int>(0, 30)(rng);
  for (int i = 0; i < numActors; i++) {
    RawActor actor;
    actor.name = i > 0 && chance(rng, namesake) ? data.actors[rng() % i].name
                 : chance(rng, 0.01)            ? ""
                                                : inventName(rng);
    if (plain) actor.name += "#" + std::to_string(i);
    actor.listed = !chance(rng, leftOut);
    data.actors.push_back(actor);
  }
  for (int i = 0; i < numMovies; i++) {
    RawMovie movie;
    if (i > 0 && chance(rng, sameFilm)) {
      const RawMovie &other = data.movies[rng() % i];
      movie.title = other.title;
      movie.yearByte = chance(rng, 0.7) ? other.yearByte : static_cast<signed char>(rng() % 256);
    } else {
      movie.title = chance(rng, 0.01) ? "" : inventTitle(rng);
      movie.yearByte = static_cast<signed char>(rng() % 256);
    }
    if (plain) movie.title += "#" + std::to_string(i);
    movie.listed = !chance(rng, leftOut);
    data.movies.push_back(movie);
  }
  // Credits: each film's cast, mirrored in the performers' credit lists, except
  // where one side alone holds an entry.
  int castLimit = pickFrom<int>(rng, {2, 4, 8});
  for (int m = 0; m < numMovies; m++) {
    int castSize = std::uniform_int_distribution<int>(0, castLimit)(rng);
    for (int k = 0; k < castSize; k++) {
      int a = static_cast<int>(rng() % numActors);
      bool inCast = !chance(rng, oneSided), inCredits = !chance(rng, oneSided);
      if (inCast) data.movies[m].cast.push_back(a);
      if (inCredits) data.actors[a].films.push_back(m);
      if (chance(rng, twice)) data.movies[m].cast.push_back(a);
      if (chance(rng, twice)) data.actors[a].films.push_back(m);
    }
  }
  for (RawActor &actor : data.actors) std::shuffle(actor.films.begin(), actor.films.end(), rng);
  // A relay of nine performers linked by eight two-person films: chains of 7 and
  // 8 links, hung off a random performer of the rest.
  if (chance(rng, 0.3)) {
    int first = static_cast<int>(data.actors.size());
    for (int i = 0; i < 9; i++) {
      RawActor link;
      link.name = "Link " + std::to_string(i) + (chance(rng, 0.5) ? "" : inventName(rng));
      data.actors.push_back(link);
    }
    for (int i = 0; i < 8; i++) {
      RawMovie relay;
      relay.title = "Relay " + std::to_string(i + 1);
      relay.yearByte = static_cast<signed char>(100 + i);
      int m = static_cast<int>(data.movies.size());
      for (int a : {first + i, first + i + 1}) {
        relay.cast.push_back(a);
        data.actors[a].films.push_back(m);
      }
      data.movies.push_back(relay);
    }
    int hook = static_cast<int>(rng() % first);
    if (!data.movies.empty()) {
      int m = static_cast<int>(rng() % data.movies.size());
      data.movies[m].cast.push_back(hook);
      data.movies[m].cast.push_back(first);
      data.actors[hook].films.push_back(m);
      data.actors[first].films.push_back(m);
    }
  }
  for (RawActor &actor : data.actors) {
    if (!plain && chance(rng, 0.02)) actor.negativeCount = -static_cast<int16_t>(1 + rng() % 3);
  }
  for (RawMovie &movie : data.movies) {
    if (!plain && chance(rng, 0.02)) movie.negativeCount = -1;
  }
  data.actorsInTableOrder = chance(rng, 0.7);
  data.moviesInTableOrder = chance(rng, 0.7);
  return data;
}

size_t environmentNumber(const char *name, size_t fallback) {
  const char *value = getenv(name);
  return value != nullptr && *value != '\0' ? strtoull(value, nullptr, 10) : fallback;
}

// The marking point of the programs' own schedule (IdentitySchedule::scaledTo).
const size_t kScaledToTables = SIZE_MAX - 1;
// The points at which the fast code marks the tables and reads them whole
// (RecordIdentity): at once, early, midway, late, never, and as the programs do.
const size_t kMarkingPoints[] = {0, 2, 9, 40, SIZE_MAX, kScaledToTables};
// The chain search at every marking point from one end alone, turning to
// growing from both ends at once or early (when the lists agree), and starting
// there when the lists are known to agree beforehand, as castdb's note tells.
struct ChainSearchPoints {
  size_t marking, bothEnds;
  bool agreementNoted;
};
const ChainSearchPoints kChainSearchPoints[] = {{0, SIZE_MAX, false},
                                                {2, SIZE_MAX, false},
                                                {9, SIZE_MAX, false},
                                                {40, SIZE_MAX, false},
                                                {SIZE_MAX, SIZE_MAX, false},
                                                {kScaledToTables, 0, false},
                                                {0, 0, false},
                                                {9, 3, false},
                                                {SIZE_MAX, 3, false},
                                                {kScaledToTables, kQueuedBeforeBothEnds, true}};

IdentitySchedule scheduleAt(size_t marking, const MovieRecords &records, bool readWhole) {
  return marking == kScaledToTables ? IdentitySchedule::scaledTo(records, readWhole)
                                    : IdentitySchedule::after(marking, true);
}

TEST(DifferentialTest, FastProgramsPrintWhatTheLookupsGive) {
  size_t seeds = environmentNumber("DIFF_SEEDS", 300);
  size_t firstSeed = environmentNumber("DIFF_FIRST_SEED", 1);
  size_t queries = 0, pairs = 0, failures = 0, agreeing = 0;
  std::map<int, size_t> chainLengths;  // links -> pairs; -1 for no chain
  for (size_t seed = firstSeed; seed < firstSeed + seeds && failures < 5; seed++) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    RawDatabase data = inventDatabase(rng);
    TemporaryFolder folder;
    writeMovieDataFiles(folder.path(), layOut(data, rng));
    imdb db(folder.path());
    MovieData mapped(folder.path());
    std::string damage;
    ASSERT_TRUE(db.good() && mapped.usable(&damage)) << damage;
    const MovieRecords &records = mapped.records();
    // Copies made before the lists are checked: each chain search finds out
    // afresh whether they agree.
    const MovieRecords unchecked = records;
    const bool listsAgree = MovieRecords(unchecked).listsAgree();
    if (listsAgree) agreeing++;

    std::vector<std::string> names, known;
    for (const RawActor &actor : data.actors) names.push_back(actor.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<film> ignored;
    // Both programs take an empty line for the end of the dialogue.
    names.erase(std::remove(names.begin(), names.end(), ""), names.end());
    for (const std::string &name : names) {
      if (db.getCredits(name, ignored)) known.push_back(name);
    }
    names.push_back("Nobody at all");

    auto fail = [&](const std::string &what, const std::string &expected,
                    const std::string &actual) {
      failures++;
      ADD_FAILURE() << "seed " << seed << ", " << what << "\n--- the lookups give:\n"
                    << expected << "--- the fast code prints:\n"
                    << actual << "--- database:\n"
                    << describe(data);
    };
    for (const std::string &name : names) {
      std::string expected = literalCastlistAnswer(db, name);
      queries++;
      // Each marking point, and, for lists that agree, castdb's note as well.
      for (bool noted : {false, true}) {
        if (noted && !listsAgree) continue;
        MovieRecords listed = unchecked;
        if (noted) {
          listed.noteListsAgree();
          if (recordsInTableOrder(listed)) listed.noteRecordsInTableOrder();
        }
        for (size_t marking : kMarkingPoints) {
          std::ostringstream out;
          listAllMoviesAndCostarsOnSchedule(
              name, listed, out, [&out] { out << "[Press enter to continue]"; },
              scheduleAt(marking, listed, false));
          if (out.str() != expected) {
            fail("castlist \"" + name + "\", marking after " + std::to_string(marking) +
                     (noted ? ", agreement noted" : ""),
                 expected, out.str());
            break;
          }
        }
      }
    }
    // Every ordered pair of known names, or a sample of them.
    std::vector<std::pair<std::string, std::string>> entered;
    for (const std::string &source : known) {
      for (const std::string &dest : known) {
        if (source != dest) entered.push_back({source, dest});
      }
    }
    if (entered.size() > 150) {
      std::shuffle(entered.begin(), entered.end(), rng);
      entered.resize(150);
    }
    for (const auto &pair : entered) {
      std::string expected = literalCastchainAnswer(db, pair.first, pair.second);
      pairs++;
      chainLengths[expected.find(" was in ") == std::string::npos
                       ? -1
                       : static_cast<int>(std::count(expected.begin(), expected.end(), '\t'))]++;
      for (const ChainSearchPoints &points : kChainSearchPoints) {
        MovieRecords searched = unchecked;
        if (points.agreementNoted && listsAgree) {
          searched.noteListsAgree();
          if (recordsInTableOrder(searched)) searched.noteRecordsInTableOrder();
        }
        std::ostringstream out;
        printShortestChainInSteps(searched, pair.first, pair.second, out,
                                  {scheduleAt(points.marking, searched, true), points.bothEnds});
        if (out.str() != expected) {
          fail("castchain \"" + pair.first + "\" to \"" + pair.second + "\", marking after " +
                   std::to_string(points.marking) + ", both ends after " +
                   std::to_string(points.bothEnds) +
                   (points.agreementNoted ? ", agreement noted" : ""),
               expected, out.str());
          break;
        }
      }
    }
  }
  std::cout << "Differential test: " << seeds << " databases from seed " << firstSeed << ", "
            << queries << " castlist queries, " << pairs << " castchain pairs, " << agreeing
            << " databases whose lists agree; chains by links:";
  for (const auto &length : chainLengths) {
    std::cout << " " << (length.first < 0 ? "none" : std::to_string(length.first)) << ":"
              << length.second;
  }
  std::cout << std::endl;
}

}  // namespace
