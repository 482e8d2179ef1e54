#include "game/web/page_query.h"

#include <gtest/gtest.h>

namespace quarro {
namespace {

struct Case {
  const char* query;
  std::uint64_t seed;
  bool shortGames;
  Screen screen;
};

TEST(PageQuery, GivesTheGameTheAddressAsksFor) {
  const Case cases[] = {
      {"", 1, false, Screen::Board},
      {"?", 1, false, Screen::Board},
      {"?seed=7", 7, false, Screen::Board},
      {"?seed=7&short=1", 7, true, Screen::Board},
      {"?short=0&seed=12", 12, false, Screen::Board},
      {"?seed=3&screen=continue-game", 3, false, Screen::ContinueGame},
      {"?screen=lobby&seed=18446744073709551615", 18446744073709551615u, false, Screen::Lobby},
      // Encoded as a form would send it; parameters of other owners are left alone.
      {"?seed=%34%32&screen=back%2Dto%2Dgame&utm_source=x&zoom=200", 42, false, Screen::BackToGame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    GameArgs args;
    std::string error;
    ASSERT_TRUE(ParsePageQuery(c.query, &args, &error)) << error;
    EXPECT_EQ(args.seed, c.seed);
    EXPECT_EQ(args.shortGames, c.shortGames);
    EXPECT_EQ(args.screen, c.screen);
    EXPECT_EQ(args.zoomPercent, 100);
    EXPECT_EQ(args.anim, AnimSpeed::Normal);
  }
  for (AnimSpeed speed : {AnimSpeed::None, AnimSpeed::Normal, AnimSpeed::Slow}) {
    GameArgs args;
    std::string error;
    ASSERT_TRUE(ParsePageQuery("?seed=4&anim=" + AnimSpeedName(speed), &args, &error)) << error;
    EXPECT_EQ(args.anim, speed);
    EXPECT_EQ(args.seed, 4u);
  }
  long long at = 0;
  GameArgs args;
  std::string error;
  ASSERT_TRUE(ParsePageQuery("?anim=normal&screen=panel-a", &args, &error, &at)) << error;
  EXPECT_EQ(at, -1);
  ASSERT_TRUE(ParsePageQuery("?anim=normal&at=900&screen=panel-a", &args, &error, &at)) << error;
  EXPECT_EQ(at, 900);
}

TEST(PageQuery, RefusesValuesItCannotUse) {
  for (const char* query :
       {"?seed=", "?seed=abc", "?seed=-1", "?seed", "?short=yes", "?screen=board2",
        "?screen=", "?seed=1%", "?anim=fast", "?anim=", "?at=-5", "?at=1s", "?at="}) {
    SCOPED_TRACE(query);
    GameArgs args;
    args.seed = 99;
    std::string error;
    EXPECT_FALSE(ParsePageQuery(query, &args, &error));
    EXPECT_EQ(error.rfind("bad address: ", 0), 0u) << error;
    EXPECT_EQ(error.find("--"), std::string::npos) << error;
    EXPECT_EQ(args.seed, 99u);
  }
}

}  // namespace
}  // namespace quarro
