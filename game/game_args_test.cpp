#include "game/game_args.h"

#include <gtest/gtest.h>

namespace quarro {
namespace {

TEST(GameArgs, EveryOptionAndTheDefaults) {
  GameArgs a;
  std::string error;
  ASSERT_TRUE(ParseGameArgs({}, &a, &error));
  EXPECT_EQ(a.seed, 1u);
  EXPECT_EQ(a.page, (Size{848, 600}));
  EXPECT_EQ(a.browser, BrowserFamily::Chrome);
  EXPECT_EQ(a.defaultZoom, 100);
  EXPECT_FALSE(a.zoomGiven);
  EXPECT_EQ(a.profilePath, "");
  EXPECT_EQ(a.anim, AnimSpeed::Normal);
  EXPECT_EQ(a.arrivals, ArrivalRule::Reference);
  ASSERT_TRUE(ParseGameArgs(
      {"--seed", "18446744073709551615", "--zoom", "125", "--page", "900x640", "--pos", "-10,20",
       "--log", "C:\\tmp\\g.log", "--short", "--screen", "back-to-game", "--browser", "ie",
       "--default-zoom", "90", "--profile", "C:\\tmp\\zoom.txt", "--arrivals", "outer"},
      &a, &error))
      << error;
  EXPECT_EQ(a.seed, 18446744073709551615u);
  EXPECT_EQ(a.zoomPercent, 125);
  EXPECT_TRUE(a.zoomGiven);
  EXPECT_EQ(a.defaultZoom, 90);
  EXPECT_EQ(a.profilePath, "C:\\tmp\\zoom.txt");
  EXPECT_EQ(a.page, (Size{900, 640}));
  EXPECT_EQ(a.position, (Point{-10, 20}));
  EXPECT_EQ(a.logPath, "C:\\tmp\\g.log");
  EXPECT_TRUE(a.shortGames);
  EXPECT_EQ(a.arrivals, ArrivalRule::Outer);
  EXPECT_EQ(a.screen, Screen::BackToGame);
  EXPECT_EQ(a.browser, BrowserFamily::InternetExplorer);
  for (AnimSpeed speed : {AnimSpeed::Slow, AnimSpeed::Normal, AnimSpeed::None}) {
    ASSERT_TRUE(ParseGameArgs({"--seed", "3", "--anim", AnimSpeedName(speed)}, &a, &error))
        << error;
    EXPECT_EQ(a.anim, speed);
  }
  ASSERT_TRUE(ParseGameArgs({"--browser", "firefox"}, &a, &error)) << error;
  EXPECT_EQ(a.browser, BrowserFamily::Firefox);
  ASSERT_TRUE(ParseGameArgs({"--browser", "chrome"}, &a, &error)) << error;
  EXPECT_EQ(a.browser, BrowserFamily::Chrome);
}

TEST(GameArgs, AnythingElseIsRefusedAndLeavesTheResultAlone) {
  const std::vector<std::vector<std::string>> bad = {
      {"--seed"},
      {"--seed", "-1"},
      {"--seed", "12x"},
      {"--zoom", "10"},
      {"--zoom", "301"},
      {"--page", "848"},
      {"--page", "848x0"},
      {"--page", "x600"},
      {"--pos", "1;2"},
      {"--pos", "1,"},
      {"--log", ""},
      {"--screen", "menu"},
      {"--short", "extra"},
      {"-seed", "1"},
      {"--browser", "edge"},
      {"--browser", "Chrome"},
      {"--browser"},
      {"--default-zoom", "20"},
      {"--default-zoom", "501"},
      {"--profile", ""},
      {"--arrivals"},
      {"--arrivals", "edge"},
  };
  for (const auto& args : bad) {
    GameArgs a;
    a.seed = 77;
    std::string error;
    EXPECT_FALSE(ParseGameArgs(args, &a, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
    EXPECT_EQ(a.seed, 77u) << args[0];
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--anim", "fast"}, {"--anim", "Normal"}, {"--anim"}}) {
    GameArgs a;
    std::string error;
    EXPECT_FALSE(ParseGameArgs(args, &a, &error)) << args.back();
    EXPECT_EQ(a.anim, AnimSpeed::Normal);
  }
  EXPECT_NE(GameUsage().find("lobby"), std::string::npos);
  EXPECT_NE(GameUsage().find("--browser chrome|firefox|ie"), std::string::npos);
  EXPECT_NE(GameUsage().find("--anim none|normal|slow"), std::string::npos);
}

}  // namespace
}  // namespace quarro
