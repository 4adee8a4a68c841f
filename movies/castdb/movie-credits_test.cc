/*
 * Tests MovieCredits: entries are numbered in the order first given and repeats fold into them,
 * every refused input leaves nothing changed, and one performer's films and one film's cast stop
 * at a cap.
 */
#include "movies/castdb/movie-credits.h"

#include "gtest/gtest.h"

namespace {

TEST(MovieCreditsTest, KeepsTheOrderGivenAndADuplicateCreditOnce) {
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(credits.addCredit("Mo Tan", "Zinc", 2001, &problem));
  ASSERT_TRUE(credits.addCredit("Al Vee", "Zinc", 2001, &problem));
  ASSERT_TRUE(credits.addCredit("Mo Tan", "Arc", 1999, &problem));
  // The repeat of the first credit adds nothing, while the same title in 2002 is another film and
  // takes index 2.
  ASSERT_TRUE(credits.addCredit("Mo Tan", "Zinc", 2001, &problem));
  ASSERT_TRUE(credits.addCredit("Mo Tan", "Zinc", 2002, &problem));  // another film
  // Declaring a performer who is already credited keeps one entry, and Nobody Yet takes index 2
  // with no films.
  ASSERT_TRUE(credits.addPerformer("Al Vee", &problem));
  ASSERT_TRUE(credits.addPerformer("Nobody Yet", &problem));

  ASSERT_EQ(3u, credits.performers().size());
  EXPECT_EQ("Mo Tan", credits.performers()[0].name);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), credits.performers()[0].films);
  EXPECT_EQ((std::vector<uint32_t>{0}), credits.performers()[1].films);
  EXPECT_TRUE(credits.performers()[2].films.empty());
  ASSERT_EQ(3u, credits.films().size());
  EXPECT_EQ("Zinc", credits.films()[0].title);
  EXPECT_EQ(2001, credits.films()[0].year);
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), credits.films()[0].cast);
}

TEST(MovieCreditsTest, RejectsWhatTheDataFilesCannotHold) {
  struct Case {
    std::string name, title;
    int year;
    const char *problem;
  } cases[] = {
      {"", "Zinc", 2001, "the performer's name is empty"},
      {"Mo Tan", "", 2001, "the title is empty"},
      {std::string("Mo\0Tan", 6), "Zinc", 2001, "the performer's name holds a NUL byte"},
      {"Mo Tan", std::string("Zi\0nc", 5), 2001, "the title holds a NUL byte"},
      {"Mo Tan", "Zinc", 1771, "the year 1771 is not in 1772 to 2027"},
      {"Mo Tan", "Zinc", 2028, "the year 2028 is not in 1772 to 2027"},
  };
  for (const Case &c : cases) {
    MovieCredits credits;
    std::string problem;
    EXPECT_FALSE(credits.addCredit(c.name, c.title, c.year, &problem)) << c.problem;
    EXPECT_EQ(c.problem, problem);
    // A refused credit adds neither the performer nor the film.
    EXPECT_TRUE(credits.performers().empty()) << c.problem;
    EXPECT_TRUE(credits.films().empty()) << c.problem;
  }
  MovieCredits credits;
  std::string problem;
  // The first and last storable years are both accepted.
  EXPECT_TRUE(credits.addCredit("Mo Tan", "Zinc", 1772, &problem));
  EXPECT_TRUE(credits.addCredit("Mo Tan", "Zinc", 2027, &problem));
  EXPECT_FALSE(credits.addPerformer("", &problem));
  EXPECT_EQ("the performer's name is empty", problem);
}

TEST(MovieCreditsTest, StopsAListAt32767Entries) {
  MovieCredits credits;
  std::string problem;
  // Busy Bee reaches 32767 films and Crowd reaches 32767 performers, one Extra on each pass.
  for (int i = 0; i < 32767; i++) {
    ASSERT_TRUE(credits.addCredit("Busy Bee", "Film " + std::to_string(i), 2000, &problem));
    ASSERT_TRUE(credits.addCredit("Extra " + std::to_string(i), "Crowd", 2000, &problem));
  }
  EXPECT_FALSE(credits.addCredit("Busy Bee", "One More", 2000, &problem));
  EXPECT_EQ("the performer Busy Bee would have more than 32767 films", problem);
  EXPECT_FALSE(credits.addCredit("Late Comer", "Crowd", 2000, &problem));
  EXPECT_EQ("the film Crowd would have more than 32767 performers", problem);
  // A credit already held is accepted even at the cap and does not lengthen the list.
  EXPECT_TRUE(credits.addCredit("Busy Bee", "Film 0", 2000, &problem));  // a duplicate
  EXPECT_EQ(32767u, credits.performers()[0].films.size());
}

}  // namespace
