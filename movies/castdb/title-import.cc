/*
 * Builds MovieCredits from three tab-separated files of the public film dataset, which one
 * Importer reads in a fixed order: titles, then principals, then names. Each pass keeps only what
 * later passes need: titles of the chosen types with a usable year, credits of the chosen
 * categories for those titles, and names of the credited performers only, with all names and
 * titles packed into one text store. fillCredits then drops nameless and repeated credits, cuts
 * over-long casts and filmographies, numbers shared names and writes the credits. Rows that are
 * skipped or cannot be read are counted in the ImportSummary instead of failing the import.
 */
#include "movies/castdb/title-import.h"

#include <inttypes.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "movies/castdb/counted.h"
#include "movies/castdb/line-reader.h"
#include "movies/castdb/shared-names.h"

namespace {

// The dataset's marker for an empty field: a title or name equal to it counts as missing, and a
// startYear equal to it counts the title as having no year.
const std::string_view kMissing = "\\N";

// Each header must start with these columns in this order; later columns may follow and are
// ignored, since splitFields reads only the first ones.
const char kTitleColumns[] = "tconst\ttitleType\tprimaryTitle\toriginalTitle\tisAdult\tstartYear";
const char kPrincipalColumns[] = "tconst\tordering\tnconst\tcategory";
const char kNameColumns[] = "nconst\tprimaryName";

// A stretch of the importer's text store.
struct Text {
  uint64_t start;
  uint32_t length;
  bool trimmed;  // blanks at either end were left out
};

struct Title {
  Text text;
  uint32_t tconst;
  uint32_t line;  // in title.basics, to name a second row for one title
  int16_t year;
};

// One chosen credit. `title` indexes the chosen titles; `person` holds the nconst
// until the names are read, then the index of the performer.
struct Credit {
  uint32_t title;
  uint32_t person;
  // The principals' ordering column: it ranks cast members in limitCasts and picks the row that
  // dropRepeatedCredits keeps when one person is listed twice for a title.
  uint32_t ordering;
};

// Splits `line` at tabs into its first `count` fields; false when it has fewer.
bool splitFields(std::string_view line, std::string_view *fields, size_t count) {
  // Fields past `count` are ignored, so a line of a, b and c split by tabs gives a and b for a
  // count of 2. With a count of 4 the same line fails, because no tab follows c.
  size_t start = 0;
  for (size_t i = 0; i < count; i++) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      if (i + 1 != count) return false;
      fields[i] = line.substr(start);
      return true;
    }
    fields[i] = line.substr(start, tab - start);
    start = tab + 1;
  }
  return true;
}

// Decimal digits only, at most UINT32_MAX.
bool parseNumber(std::string_view field, uint32_t *value) {
  // At most ten digits, so the uint64_t sum cannot overflow before the UINT32_MAX test. An empty
  // field fails, and leading zeros are allowed, so "0000042" gives 42.
  if (field.empty() || field.size() > 10) return false;
  uint64_t number = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

// An identifier such as "tt0000042": the prefix, then the number.
bool parseId(std::string_view field, std::string_view prefix, uint32_t *value) {
  // substr on a field shorter than the prefix yields the whole field, so the comparison fails
  // instead of throwing; a bare prefix leaves an empty number, which parseNumber refuses.
  return field.substr(0, prefix.size()) == prefix &&
         parseNumber(field.substr(prefix.size()), value);
}

// `text` without blanks at either end.
std::string_view withoutOuterBlanks(std::string_view text) {
  // Only spaces count as blanks here, because tabs have already split the fields. A field of only
  // spaces gives an empty view, which unstorable reports as missing.
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Why a name or title, without its outer blanks, cannot be stored: empty when
// it can.
std::string unstorable(std::string_view text, const char *column) {
  if (text.empty() || text == kMissing) return std::string("the ") + column + " is missing";
  if (text.size() > kLongestText) {
    return std::string("the ") + column + " is longer than " + std::to_string(kLongestText) +
           " bytes";
  }
  // distinguishSharedNames joins a name and its group with a NUL, so a NUL inside a name could
  // make two of its keys alike.
  if (text.find('\0') != std::string_view::npos) {
    return std::string("the ") + column + " holds a NUL byte";
  }
  return "";
}

// For example, a tconst field of x1 with prefix tt gives: the tconst "x1" is not "tt" and a
// number.
std::string notNumber(const char *column, std::string_view field, const char *prefix = "") {
  return std::string("the ") + column + " \"" + std::string(field) + "\" is not " +
         (*prefix != '\0' ? std::string("\"") + prefix + "\" and " : std::string()) + "a number";
}

bool isChosen(const std::vector<std::string> &chosen, std::string_view value) {
  return std::find(chosen.begin(), chosen.end(), value) != chosen.end();
}

// Turns the tab-separated header into a comma list for the error message, so the name columns read
// "nconst, primaryName".
std::string columnList(std::string columns) {
  std::string list;
  for (char c : columns) list += c == '\t' ? std::string(", ") : std::string(1, c);
  return list;
}

// Streams the data rows of one file into `handleRow` with their line numbers,
// after checking that its header starts with `columns`, and reports the rows
// read as it goes.
template <typename HandleRow>
bool readRows(const std::string &path, const char *columns, const ImportOptions &options,
              HandleRow handleRow, std::string *problem) {
  LineReader reader;
  if (!reader.open(path, problem)) return false;
  std::string_view line;
  if (!reader.nextLine(&line, problem)) {
    // A false return with no problem set means the file ended before any line was read.
    if (problem->empty()) *problem = path + ": the file is empty";
    return false;
  }
  std::string_view expected(columns);
  // The header matches only when the expected columns are followed by the end of the line or a
  // tab, so a longer column name that begins like the last expected one is refused.
  if (line.substr(0, expected.size()) != expected ||
      (line.size() > expected.size() && line[expected.size()] != '\t')) {
    *problem = path + ": the header does not start with the columns " + columnList(columns);
    return false;
  }
  uint64_t rows = 0;
  while (reader.nextLine(&line, problem)) {
    rows++;
    handleRow(line, rows + 1);
    if (options.progress != nullptr && rows % options.progressEvery == 0) {
      fprintf(options.progress, "%s: %s read\n", path.c_str(), counted(rows, "row").c_str());
      fflush(options.progress);
    }
  }
  // The loop ends at the end of the file or on a read error, and only a read error sets problem.
  if (!problem->empty()) return false;
  if (options.progress != nullptr) {
    fprintf(options.progress, "%s: %s read in all\n", path.c_str(), counted(rows, "row").c_str());
    fflush(options.progress);
  }
  return true;
}

// Keeps what the output needs while the three files stream past, then turns it
// into credits. The titles are read first, so that only credits of chosen titles
// are kept, and the names last, so that only credited performers' names are.
class Importer {
 public:
  Importer(const ImportOptions &options, ImportSummary *summary)
      : options_(options), summary_(summary) {}

  bool readTitles(const std::string &path, std::string *problem);
  bool readPrincipals(const std::string &path, std::string *problem);
  bool readNames(const std::string &path, std::string *problem);
  bool fillCredits(MovieCredits *credits, std::string *problem);

 private:
  void titleRow(std::string_view line, uint64_t lineNumber);
  void principalRow(std::string_view line, uint64_t lineNumber);
  void nameRow(std::string_view line, uint64_t lineNumber);
  // Counts a row that cannot be read, noting the first few with `why`.
  void unreadable(const std::string &path, uint64_t lineNumber, const std::string &why);
  // Stores `text` without its outer blanks, which it must have.
  Text store(std::string_view text);
  std::string_view textOf(Text text) const {
    return std::string_view(text_).substr(text.start, text.length);
  }
  std::string describeTitle(const Title &title) const;

  void countTrimmedTexts();
  void dropCreditsWithoutName();
  void dropRepeatedCredits();
  void limitCasts();
  void limitFilmographies();
  // The numbered names of those of `count` titles or performers (`indexOf` a
  // credit, `entryOf` an index) that have credits, in index order; `place` gets
  // each one's position among them.
  template <typename IndexOf, typename EntryOf>
  std::vector<std::string> numberCredited(size_t count, IndexOf indexOf, EntryOf entryOf,
                                          std::vector<uint32_t> *place) const;

  const ImportOptions &options_;
  ImportSummary *summary_;
  std::string path_;           // the file being read
  std::string text_;           // the chosen titles and the needed names, back to back
  std::vector<Title> titles_;  // ascending tconst
  // In file order until fillCredits sorts them; the meaning of `person` changes in
  // dropCreditsWithoutName.
  std::vector<Credit> credits_;
  std::vector<uint32_t> people_;  // nconsts of the credited performers, ascending
  std::vector<Text> names_;       // for each of people_; length 0 until named
  uint32_t lastTconst_ = 0;       // the principals come grouped by title
  // Index in titles_ of lastTconst_, titles_.size() when that title was not chosen, and -1 before
  // the first principal row; it saves a binary search for each further row of the same title.
  int64_t lastTitle_ = -1;
};

Text Importer::store(std::string_view text) {
  // Callers first pass the trimmed text through unstorable, so `kept` is never empty and a length
  // of 0 in names_ can stand for "not named". `trimmed` records whether any blanks were cut.
  std::string_view kept = withoutOuterBlanks(text);
  Text stored{text_.size(), static_cast<uint32_t>(kept.size()), kept.size() != text.size()};
  text_.append(kept);
  return stored;
}

void Importer::unreadable(const std::string &path, uint64_t lineNumber, const std::string &why) {
  summary_->unreadableRows++;
  // Every such row is counted, but only the first kMaxRowNotes rows get a note giving their place
  // and reason.
  if (summary_->unreadableRowNotes.size() < ImportSummary::kMaxRowNotes) {
    summary_->unreadableRowNotes.push_back(path + ":" + std::to_string(lineNumber) + ": " + why);
  }
}

// "tt0000042", "nm0000042": the dataset pads its identifiers to seven digits.
std::string identifier(const char *prefix, uint32_t number) {
  // The prefix and at most ten digits fit in 24 bytes. %07 pads to at least seven digits, so 42
  // gives "tt0000042", and longer numbers print in full.
  char text[24];
  snprintf(text, sizeof text, "%s%07" PRIu32, prefix, number);
  return text;
}

std::string Importer::describeTitle(const Title &title) const {
  return identifier("tt", title.tconst) + " " + std::string(textOf(title.text)) + " (" +
         std::to_string(title.year) + ")";
}

void Importer::titleRow(std::string_view line, uint64_t lineNumber) {
  std::string_view fields[6];  // tconst, titleType, primaryTitle, originalTitle, isAdult, startYear
  if (!splitFields(line, fields, 6)) {
    unreadable(path_, lineNumber, "the row has fewer than 6 fields");
    return;
  }
  // Rows of other types are skipped before any check, so their faults are neither counted nor
  // noted.
  if (!isChosen(options_.titleTypes, fields[1])) return;
  uint32_t tconst, year;
  // Trimmed only for the check; store gets the raw field so that it can record whether blanks were
  // cut.
  std::string_view title = withoutOuterBlanks(fields[2]);
  // Each row goes under exactly one reason, tested in this order. A year of \N is counted as
  // missing before parseNumber could call it unreadable, and only an isAdult of exactly "1" counts
  // as adult.
  if (!parseId(fields[0], "tt", &tconst)) {
    unreadable(path_, lineNumber, notNumber("tconst", fields[0], "tt"));
  } else if (std::string why = unstorable(title, "primaryTitle"); !why.empty()) {
    unreadable(path_, lineNumber, why);
  } else if (fields[4] == "1" && !options_.includeAdult) {
    summary_->adultTitles++;
  } else if (fields[5] == kMissing) {
    summary_->titlesWithoutYear++;
  } else if (!parseNumber(fields[5], &year)) {
    unreadable(path_, lineNumber, notNumber("startYear", fields[5]));
  } else if (year < kFirstStorableYear || year > kLastStorableYear) {
    summary_->titlesOutsideYears++;
  } else {
    titles_.push_back(
        {store(fields[2]), tconst, static_cast<uint32_t>(lineNumber), static_cast<int16_t>(year)});
  }
}

bool Importer::readTitles(const std::string &path, std::string *problem) {
  path_ = path;
  if (!readRows(
          path, kTitleColumns, options_,
          [this](std::string_view line, uint64_t lineNumber) { titleRow(line, lineNumber); },
          problem)) {
    return false;
  }
  auto byTconst = [](const Title &a, const Title &b) { return a.tconst < b.tconst; };
  // The sort is skipped when the rows already came in order. stable_sort keeps rows that share a
  // tconst in file order, so the loop below keeps the first of them.
  if (!std::is_sorted(titles_.begin(), titles_.end(), byTconst)) {
    std::stable_sort(titles_.begin(), titles_.end(), byTconst);
  }
  // The first row of a title counts; later ones cannot be read.
  size_t distinct = 0;
  // Compacts in place: `distinct` is the next slot to write, and a row whose tconst equals the
  // last kept one is reported under its own line number.
  for (size_t i = 0; i < titles_.size(); i++) {
    if (distinct > 0 && titles_[distinct - 1].tconst == titles_[i].tconst) {
      unreadable(path, titles_[i].line, "a second row for " + identifier("tt", titles_[i].tconst));
    } else {
      titles_[distinct++] = titles_[i];
    }
  }
  titles_.resize(distinct);
  titles_.shrink_to_fit();
  return true;
}

void Importer::principalRow(std::string_view line, uint64_t lineNumber) {
  std::string_view fields[4];  // tconst, ordering, nconst, category
  if (!splitFields(line, fields, 4)) {
    unreadable(path_, lineNumber, "the row has fewer than 4 fields");
    return;
  }
  // Other categories are skipped before any check, as other title types are in titleRow.
  if (!isChosen(options_.categories, fields[3])) return;
  uint32_t tconst, ordering, nconst;
  if (!parseId(fields[0], "tt", &tconst)) {
    unreadable(path_, lineNumber, notNumber("tconst", fields[0], "tt"));
    return;
  }
  if (!parseNumber(fields[1], &ordering)) {
    unreadable(path_, lineNumber, notNumber("ordering", fields[1]));
    return;
  }
  if (!parseId(fields[2], "nm", &nconst)) {
    unreadable(path_, lineNumber, notNumber("nconst", fields[2], "nm"));
    return;
  }
  // lower_bound needs titles_ sorted by tconst, so readTitles must run first. Rows of one title
  // that come together reuse the last lookup; rows that break that grouping only cost another
  // search.
  if (lastTitle_ < 0 || tconst != lastTconst_) {
    auto found =
        std::lower_bound(titles_.begin(), titles_.end(), tconst,
                         [](const Title &title, uint32_t key) { return title.tconst < key; });
    lastTconst_ = tconst;
    lastTitle_ = found != titles_.end() && found->tconst == tconst ? found - titles_.begin()
                                                                   : titles_.size();
  }
  // Credits of a title that was not chosen are dropped without a note.
  if (lastTitle_ == static_cast<int64_t>(titles_.size())) return;
  credits_.push_back({static_cast<uint32_t>(lastTitle_), nconst, ordering});
}

bool Importer::readPrincipals(const std::string &path, std::string *problem) {
  path_ = path;
  if (!readRows(
          path, kPrincipalColumns, options_,
          [this](std::string_view line, uint64_t lineNumber) { principalRow(line, lineNumber); },
          problem)) {
    return false;
  }
  credits_.shrink_to_fit();
  people_.reserve(credits_.size());
  // people_ becomes the sorted, distinct nconsts of all kept credits, so nameRow can binary-search
  // it and store only the names that are needed.
  for (const Credit &credit : credits_) people_.push_back(credit.person);
  std::sort(people_.begin(), people_.end());
  people_.erase(std::unique(people_.begin(), people_.end()), people_.end());
  people_.shrink_to_fit();
  names_.assign(people_.size(), Text{0, 0, false});
  return true;
}

void Importer::nameRow(std::string_view line, uint64_t lineNumber) {
  std::string_view fields[2];  // nconst, primaryName
  uint32_t nconst;
  if (!splitFields(line, fields, 2)) {
    unreadable(path_, lineNumber, "the row has fewer than 2 fields");
    return;
  }
  if (!parseId(fields[0], "nm", &nconst)) {
    unreadable(path_, lineNumber, notNumber("nconst", fields[0], "nm"));
    return;
  }
  auto found = std::lower_bound(people_.begin(), people_.end(), nconst);
  // Names of performers with no kept credit are passed over without any check.
  if (found == people_.end() || *found != nconst) return;
  Text &name = names_[found - people_.begin()];
  // A second row for a name already stored is reported as unreadable. A name that unstorable
  // refuses is dropped without a note and leaves the entry unnamed, so a later row for that nconst
  // can still name it; otherwise dropCreditsWithoutName drops that performer's credits.
  if (name.length != 0) {
    unreadable(path_, lineNumber, "a second row for " + identifier("nm", nconst));
  } else if (unstorable(withoutOuterBlanks(fields[1]), "primaryName").empty()) {
    name = store(fields[1]);
  }
}

bool Importer::readNames(const std::string &path, std::string *problem) {
  path_ = path;
  return readRows(
      path, kNameColumns, options_,
      [this](std::string_view line, uint64_t lineNumber) { nameRow(line, lineNumber); }, problem);
}

// Counts the trimmed names and titles that are written, once the credits are final.
void Importer::countTrimmedTexts() {
  // Here credit.person is an index into people_, which holds only after dropCreditsWithoutName has
  // run. fillCredits calls this after every drop, so only texts that reach the output are counted.
  std::vector<bool> titleWritten(titles_.size(), false), personWritten(people_.size(), false);
  for (const Credit &credit : credits_) {
    titleWritten[credit.title] = true;
    personWritten[credit.person] = true;
  }
  for (size_t i = 0; i < titles_.size(); i++) {
    summary_->trimmedTexts += titleWritten[i] && titles_[i].text.trimmed;
  }
  for (size_t i = 0; i < people_.size(); i++) {
    summary_->trimmedTexts += personWritten[i] && names_[i].trimmed;
  }
}

void Importer::dropCreditsWithoutName() {
  size_t kept = 0;
  for (Credit credit : credits_) {
    // lower_bound always finds the nconst, because people_ was built from these same credits. The
    // nconst is then replaced by its index in people_, and every later step relies on that.
    uint32_t person =
        std::lower_bound(people_.begin(), people_.end(), credit.person) - people_.begin();
    if (names_[person].length == 0) {
      summary_->creditsWithoutName++;
      continue;
    }
    credit.person = person;
    credits_[kept++] = credit;
  }
  credits_.resize(kept);
}

void Importer::dropRepeatedCredits() {
  // Ordering comes last in the key, and std::unique keeps the first credit of each run, so the
  // lowest ordering survives: a person at orderings 7 and 3 of one title keeps 3.
  std::sort(credits_.begin(), credits_.end(), [](const Credit &a, const Credit &b) {
    if (a.title != b.title) return a.title < b.title;
    return a.person != b.person ? a.person < b.person : a.ordering < b.ordering;
  });
  size_t distinct = std::unique(credits_.begin(), credits_.end(),
                                [](const Credit &a, const Credit &b) {
                                  return a.title == b.title && a.person == b.person;
                                }) -
                    credits_.begin();
  summary_->repeatedCredits += credits_.size() - distinct;
  credits_.resize(distinct);
}

// Keeps the first cast members of an over-long cast by ordering. Leaves the
// credits sorted by title, then ordering.
void Importer::limitCasts() {
  std::sort(credits_.begin(), credits_.end(), [](const Credit &a, const Credit &b) {
    if (a.title != b.title) return a.title < b.title;
    // person breaks ties in ordering so that the kept cast does not depend on the order of the
    // rows.
    return a.ordering != b.ordering ? a.ordering < b.ordering : a.person < b.person;
  });
  size_t limit = options_.longestList;
  size_t kept = 0;
  for (size_t first = 0; first < credits_.size();) {
    size_t end = first;
    while (end < credits_.size() && credits_[end].title == credits_[first].title) end++;
    // With a longestList of 10 and a cast of 13, 3 credits count as over the limit and the first
    // 10 by ordering are kept.
    if (end - first > limit) {
      summary_->creditsOverLimit += end - first - limit;
      summary_->limitNotes.push_back(describeTitle(titles_[credits_[first].title]) + ": " +
                                     std::to_string(end - first) + " cast members, the first " +
                                     std::to_string(limit) + " by ordering kept");
    }
    for (size_t i = first; i < end && i - first < limit; i++) credits_[kept++] = credits_[i];
    first = end;
  }
  credits_.resize(kept);
}

// Keeps the earliest films, by year then title, of a performer with too many.
void Importer::limitFilmographies() {
  std::vector<uint32_t> filmCounts(people_.size(), 0);
  // Counted after limitCasts, so credits cut from casts no longer count here. Each credit is one
  // film, because dropRepeatedCredits left one credit per title and person.
  for (const Credit &credit : credits_) filmCounts[credit.person]++;
  std::unordered_map<uint32_t, std::vector<uint32_t>> overLimit;  // performer -> credit indexes
  for (size_t i = 0; i < credits_.size(); i++) {
    if (filmCounts[credits_[i].person] > static_cast<uint32_t>(options_.longestList)) {
      overLimit[credits_[i].person].push_back(i);
    }
  }
  if (overLimit.empty()) return;
  std::vector<bool> dropped(credits_.size(), false);
  std::vector<uint32_t> performers;
  for (const auto &entry : overLimit) performers.push_back(entry.first);
  // Sorted so that the notes come in performer order and not in the hash map's order.
  std::sort(performers.begin(), performers.end());
  for (uint32_t performer : performers) {
    std::vector<uint32_t> &films = overLimit[performer];
    // Earliest year first, then title text, then tconst, so the choice is the same whatever order
    // the rows came in. The indexes stay valid because credits_ is not changed until the
    // compaction below.
    std::sort(films.begin(), films.end(), [this](uint32_t a, uint32_t b) {
      const Title &first = titles_[credits_[a].title];
      const Title &second = titles_[credits_[b].title];
      if (first.year != second.year) return first.year < second.year;
      int byTitle = textOf(first.text).compare(textOf(second.text));
      return byTitle != 0 ? byTitle < 0 : first.tconst < second.tconst;
    });
    // Only the films after the first longestList are marked, and the compaction keeps the
    // title-then-ordering sort left by limitCasts.
    for (size_t i = options_.longestList; i < films.size(); i++) dropped[films[i]] = true;
    summary_->creditsOverLimit += films.size() - options_.longestList;
    summary_->limitNotes.push_back(identifier("nm", people_[performer]) + " " +
                                   std::string(textOf(names_[performer])) + ": " +
                                   std::to_string(films.size()) + " films, the first " +
                                   std::to_string(options_.longestList) + " by year kept");
  }
  size_t kept = 0;
  for (size_t i = 0; i < credits_.size(); i++) {
    if (!dropped[i]) credits_[kept++] = credits_[i];
  }
  credits_.resize(kept);
}

template <typename IndexOf, typename EntryOf>
std::vector<std::string> Importer::numberCredited(size_t count, IndexOf indexOf, EntryOf entryOf,
                                                  std::vector<uint32_t> *place) const {
  std::vector<bool> credited(count, false);
  for (const Credit &credit : credits_) credited[indexOf(credit)] = true;
  std::vector<NamedEntry> entries;
  // `place` maps each index to its position among the credited entries; uncredited entries keep 0
  // and are never looked up.
  place->assign(count, 0);
  for (size_t i = 0; i < count; i++) {
    if (!credited[i]) continue;
    (*place)[i] = entries.size();
    entries.push_back(entryOf(i));
  }
  // distinguishSharedNames returns the names in the order of `entries`, so name number place[i]
  // belongs to index i.
  return distinguishSharedNames(entries);
}

bool Importer::fillCredits(MovieCredits *credits, std::string *problem) {
  // The order matters. dropCreditsWithoutName turns persons into the indexes that all later steps
  // use; repeats are removed before the limits so they do not count against them; casts are cut
  // before filmographies; trimmed texts and numbering come last so that only what is written
  // counts.
  dropCreditsWithoutName();
  dropRepeatedCredits();
  limitCasts();
  limitFilmographies();
  countTrimmedTexts();
  std::vector<uint32_t> titlePlace, performerPlace;
  // Titles are grouped by year, so one title used in two years keeps its plain name in both.
  // Numbering runs in tconst order, so the lower tconst keeps the plain title.
  std::vector<std::string> filmTitles = numberCredited(
      titles_.size(), [](const Credit &credit) { return credit.title; },
      [this](size_t i) {
        return NamedEntry{textOf(titles_[i].text), titles_[i].year};
      },
      &titlePlace);
  // All performers share group 0, and the lower nconst keeps the plain name: two performers called
  // Ann become "Ann" and "Ann (II)".
  std::vector<std::string> performerNames = numberCredited(
      people_.size(), [](const Credit &credit) { return credit.person; },
      [this](size_t i) {
        return NamedEntry{textOf(names_[i]), 0};
      },
      &performerPlace);
  // Titles that lost every credit to the drops and limits, or never had one.
  summary_->titlesWithoutCredits = titles_.size() - filmTitles.size();
  for (const Credit &credit : credits_) {
    // A failing addCredit stops the import, and the credits added so far stay in `credits`.
    if (!credits->addCredit(performerNames[performerPlace[credit.person]],
                            filmTitles[titlePlace[credit.title]], titles_[credit.title].year,
                            problem)) {
      return false;
    }
  }
  credits->orderFilmsByYearThenTitle();
  summary_->performers = credits->performers().size();
  summary_->films = credits->films().size();
  summary_->credits = credits_.size();
  return true;
}

}  // namespace

// The values of title.basics' titleType and title.principals' category.
static const char *const kTitleTypes[] = {"movie",     "short",        "tvMovie",   "tvSeries",
                                          "tvEpisode", "tvMiniSeries", "tvSpecial", "video",
                                          "videoGame", "tvShort",      "tvPilot"};
// Used only by knownChoices. A value outside these lists would match no row, so isChosen would
// skip every row without a note.
static const char *const kCategories[] = {"actor",
                                          "actress",
                                          "self",
                                          "director",
                                          "writer",
                                          "producer",
                                          "composer",
                                          "cinematographer",
                                          "editor",
                                          "production_designer",
                                          "archive_footage",
                                          "archive_sound",
                                          "casting_director"};

// Reports only the first unknown value, followed by every known one, for example: "films" is not a
// title type of the dataset; those it uses are movie, short, and so on.
template <size_t N>
static bool allKnown(const std::vector<std::string> &chosen, const char *const (&known)[N],
                     const char *what, std::string *problem) {
  for (const std::string &value : chosen) {
    if (std::find(known, known + N, value) != known + N) continue;
    *problem = "\"" + value + "\" is not a " + what + " of the dataset; those it uses are ";
    for (size_t i = 0; i < N; i++) *problem += (i == 0 ? "" : ", ") + std::string(known[i]);
    return false;
  }
  return true;
}

// Title types are checked before categories, and the first unknown value ends the check.
bool knownChoices(const ImportOptions &options, std::string *problem) {
  return allKnown(options.titleTypes, kTitleTypes, "title type", problem) &&
         allKnown(options.categories, kCategories, "credit category", problem);
}

// The && chain runs each pass only after the one before it has succeeded, in the order the
// Importer needs; the first failure leaves its reason in `problem`.
bool importTitles(const ImportFiles &files, const ImportOptions &options, MovieCredits *credits,
                  ImportSummary *summary, std::string *problem) {
  Importer importer(options, summary);
  return importer.readTitles(files.titles, problem) &&
         importer.readPrincipals(files.principals, problem) &&
         importer.readNames(files.names, problem) && importer.fillCredits(credits, problem);
}
