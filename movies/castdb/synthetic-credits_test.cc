/*
 * Checks makeSyntheticCredits on one small scale that it accepts: that the sizes come out as
 * asked, that the seed alone fixes the result and another seed changes it, that every performer
 * has a film and every cast and year stays in range, and that scales which cannot work are refused
 * with a reason.
 */
#include "movies/castdb/synthetic-credits.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A scale the checks in whyNot accept: 10,000 credits lies between one per performer plus the tail
// and forty per usual film.
const SyntheticScale kSmall{3000, 800, 10000, 7};

// Counts the credits as stored, performer by performer, so a performer drawn twice for one cast
// adds only one.
uint64_t creditCount(const MovieCredits &credits) {
  uint64_t count = 0;
  for (const MovieCredits::Performer &performer : credits.performers()) {
    count += performer.films.size();
  }
  return count;
}

TEST(SyntheticCreditsTest, MakesTheSizesAskedForFromTheSeedAlone) {
  MovieCredits first, again, otherSeed;
  std::string problem;
  ASSERT_TRUE(makeSyntheticCredits(kSmall, &first, &problem)) << problem;
  ASSERT_TRUE(makeSyntheticCredits(kSmall, &again, &problem)) << problem;
  SyntheticScale otherScale = kSmall;
  otherScale.seed = 8;
  ASSERT_TRUE(makeSyntheticCredits(otherScale, &otherSeed, &problem)) << problem;

  EXPECT_EQ(kSmall.performers, first.performers().size());
  EXPECT_EQ(kSmall.films, first.films().size());
  // A performer drawn twice for one cast is credited once, so a few go missing.
  EXPECT_LE(creditCount(first), kSmall.credits);
  EXPECT_GT(creditCount(first), kSmall.credits * 97 / 100);
  // Compares by position, which relies on the same seed listing the performers in the same order.
  for (size_t i = 0; i < first.performers().size(); i++) {
    ASSERT_EQ(first.performers()[i].name, again.performers()[i].name);
    ASSERT_EQ(first.performers()[i].films, again.performers()[i].films);
  }
  bool differs = false;
  for (size_t i = 0; i < first.performers().size() && !differs; i++) {
    differs = first.performers()[i].films != otherSeed.performers()[i].films;
  }
  EXPECT_TRUE(differs);
}

TEST(SyntheticCreditsTest, EveryoneHasAFilmAndCastsAndYearsStayInRange) {
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(makeSyntheticCredits(kSmall, &credits, &problem)) << problem;
  for (const MovieCredits::Performer &performer : credits.performers()) {
    ASSERT_FALSE(performer.films.empty()) << performer.name;
  }
  size_t twoPersonFilms = 0;
  for (const MovieCredits::Film &film : credits.films()) {
    ASSERT_GE(film.year, 1900);
    ASSERT_LE(film.year, 2025);
    ASSERT_GE(film.cast.size(), 2u);
    ASSERT_LE(film.cast.size(), 499u);
    if (film.cast.size() == 2) twoPersonFilms++;
  }
  // At least, not exactly: the nudging in drawCastSizes may also bring a film of the giant part
  // down to two performers.
  EXPECT_GE(twoPersonFilms, 10u);  // the tail
}

TEST(SyntheticCreditsTest, RefusesSizesThatCannotMakeADatabase) {
  const SyntheticScale kImpossible[] = {
      {99, 800, 10000, 1},     // too few performers
      {3000, 49, 10000, 1},    // too few films
      {3000, 800, 2999, 1},    // fewer credits than performers
      {3000, 2000, 3500, 1},   // fewer than two credits a film
      {3000, 100, 100000, 1},  // casts far above 40 on average
  };
  for (const SyntheticScale &scale : kImpossible) {
    MovieCredits credits;
    std::string problem;
    EXPECT_FALSE(makeSyntheticCredits(scale, &credits, &problem)) << scale.performers;
    EXPECT_NE(std::string::npos, problem.find("cannot invent a database")) << problem;
  }
}

}  // namespace
