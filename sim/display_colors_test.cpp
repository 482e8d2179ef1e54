// The assistant in front of the game on displays with colour profiles: real
// ICC profiles (Little CMS), a maker's tone curve, at 100 % and 150 %.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/browser/fake_browser.h"
#include "game/display_profile.h"
#include "game/policy.h"
#include "screen/display_colors.h"
#include "screen/scaled_window_test_util.h"
#include "sim/assistant_scene.h"
#include "sim/headless_autoplay.h"

namespace {

const std::string kIccDir = "/usr/share/color/icc/colord/";

// Null (and the test skipped) where colord's profiles are not installed.
std::shared_ptr<quarro::DisplayProfile> Profile(const std::string& name) {
  const std::string argument = name.rfind("tone:", 0) == 0 ? name : kIccDir + name + ".icc";
  if (name.rfind("tone:", 0) != 0 && !std::filesystem::exists(argument)) return nullptr;
  std::string error;
  return quarro::DisplayProfile::FromArgument(argument, &error);
}

struct Case {
  const char* profile;
  double scale;
};

class UnderADisplayProfile : public testing::TestWithParam<Case> {};

// Every board reading equals the page and every end panel is read right.
TEST_P(UnderADisplayProfile, AutoPlayReadsAsOnAnSrgbDisplay) {
  const Case c = GetParam();
  const auto profile = Profile(c.profile);
  if (profile == nullptr) GTEST_SKIP() << "no " << c.profile << " (colord-data)";
  HeadlessOptions options;
  options.games = 1;
  options.seed = 5;
  options.shortGames = true;
  options.displayScale = c.scale;
  options.displayColors = [profile](CxImage& picture) { profile->Apply(picture); };
  const HeadlessReport report = RunHeadlessAutoPlay(options);
  EXPECT_EQ(report.failure, "");
  ASSERT_EQ(report.games.size(), 1u);
  EXPECT_EQ(report.counted, 1);
  EXPECT_EQ(report.games[0].scoreRead, report.games[0].score);
  EXPECT_EQ(report.games[0].tokensRead, report.games[0].tokens);
  EXPECT_GT(report.boardReadings, 0);
  EXPECT_EQ(report.wrongBoardReadings, 0) << report.firstWrongReading;
  EXPECT_EQ(report.illegalMoves, 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, UnderADisplayProfile,
                         testing::Values(Case{"AdobeRGB1998", 1}, Case{"AdobeRGB1998", 1.5},
                                         Case{"WideGamutRGB", 1}, Case{"WideGamutRGB", 1.5},
                                         Case{"Gamma5000K", 1}, Case{"Gamma5000K", 1.5},
                                         Case{"tone:5", 1}, Case{"tone:5", 1.5}),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.profile;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name + (info.param.scale == 1 ? "_100" : "_150");
                         });

// A page a few per cent from 1:1 (a display at 1.25 or 1.5 with the page at
// 90 %): the anchor's shape passes at 1:1 there, its outer pixels across the
// edges of its colours, and still the colours are learned and the page's
// scale with them.
TEST(DisplayColors, LearnedOffAPageAFewPerCentFromOneToOne) {
  const auto profile = Profile("WideGamutRGB");
  if (profile == nullptr) GTEST_SKIP() << "no WideGamutRGB (colord-data)";
  const quarro::Game game = quarro::PlayGreedy(1, 0);
  for (double scale : {1.125, 1.35}) {
    ScaledWindow window = RenderScaledWindow(game, quarro::View{}, scale);
    profile->Apply(window.picture);
    ColorFinding finding;
    ASSERT_EQ(LearnDisplayColors(window.picture, nullptr, &finding), ColorLearning::Learned)
        << scale;
    EXPECT_NEAR(finding.mapping.scale, scale, 1e-9);
    EXPECT_EQ(finding.state, 3);
  }
}

// A display whose colours cannot be learned (a tone curve with a steep toe)
// is said so, and nothing is played on it: no drag reaches the game.
TEST(DisplayColors, AnUnlearnableDisplayIsSaidSoAndNeverPlayed) {
  const auto profile = Profile("Rec709");
  if (profile == nullptr) GTEST_SKIP() << "no Rec709 (colord-data)";
  AssistantScene scene(3);
  quarro::BrowserOptions options;
  options.seed = 4;
  // The frames the colours are learned from, as they were measured.
  options.anim = quarro::AnimSpeed::None;
  options.displayColors = [profile](CxImage& picture) { profile->Apply(picture); };
  quarro::FakeBrowser& browser = quarro::AddFakeBrowser(scene.desktop, {40, 30}, options);
  scene.desktop.SetForegroundWindow(browser.Handle());
  scene.cycle->Start();
  scene.RunUntil({}, 30000);
  EXPECT_EQ(scene.view.panes[0], kColorsNotUnderstood);
  EXPECT_FALSE(scene.screen.IsReady());
  scene.PressAutoPlay();
  scene.RunUntil({}, 30000);
  EXPECT_EQ(browser.GetGame().MovesPlayed(), 0);
  EXPECT_EQ(scene.view.panes[0], kColorsNotUnderstood);
}

}  // namespace
