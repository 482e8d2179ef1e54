// Page colours through real display profiles, and the assistant's colour
// model learned back from an anchor's pixels alone.
#include "game/display_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "game/render.h"
#include "game/window_image.h"
#include "imaging/display_color.h"

namespace quarro {
namespace {

const char kIccDir[] = "/usr/share/color/icc/colord/";

std::unique_ptr<DisplayProfile> Profile(const std::string& name) {
  if (name.rfind("tone", 0) == 0) return DisplayProfile::ToneCurve(std::stoi(name.substr(4)));
  std::string error;
  auto p = DisplayProfile::FromFile(kIccDir + name + ".icc", &error);
  return p;
}

std::set<Color> ScreenColors() {
  std::set<Color> colors;
  const Game game = TemplateGame();
  for (Screen s : {Screen::Board, Screen::PanelA, Screen::PanelB, Screen::Continue}) {
    View view;
    view.screen = s;
    const Canvas c = RenderWindow(game, view);
    for (int y = 0; y < c.Height(); ++y) {
      for (int x = 0; x < c.Width(); ++x) colors.insert(c.Get(x, y));
    }
  }
  return colors;
}

// Colours the assistant can know without reading a cell: the large flat areas
// of the board screen (background, frame, lamps, the pieces' faces).
std::vector<ColorPair> FlatColors() {
  std::map<Color, int> count;
  const Canvas c = RenderWindow(TemplateGame(), View{});
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) ++count[c.Get(x, y)];
  }
  std::vector<ColorPair> pairs;
  for (const auto& [color, n] : count) {
    if (n >= 200) pairs.push_back({color, color});
  }
  return pairs;
}

int Miss(Color a, Color b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                   std::abs(BlueOf(a) - BlueOf(b))});
}

TEST(DisplayProfile, SrgbAndAFlatToneCurveLeaveColoursAlone) {
  for (const char* name : {"sRGB", "tone0"}) {
    SCOPED_TRACE(name);
    const auto profile = Profile(name);
    ASSERT_NE(profile, nullptr);
    for (Color c : ScreenColors()) EXPECT_LE(Miss(profile->ToDevice(c), c), 1);
  }
}

TEST(DisplayProfile, UnreadableFilesAreRefusedWithAReason) {
  std::string error;
  EXPECT_EQ(DisplayProfile::FromFile("/nonexistent.icc", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent.icc"), std::string::npos);
  error.clear();
  // A real ICC file that is not an RGB display profile would be refused the
  // same way; a text file is not a profile at all.
  EXPECT_EQ(DisplayProfile::FromFile("/etc/hostname", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// A model is learned only where it gives the page back; where it is not, the
// display is refused rather than read wrong.
TEST(DisplayColorModel, LearnedFromKnownColoursUndoesRealProfiles) {
  const struct {
    const char* profile;
    bool learned;
    // Over every colour of four screens, anti-aliased edges included: the
    // worst miss, and the share (%) of colours within 2 levels.
    int worst;
    int near;
  } cases[] = {
      {"sRGB", true, 0, 100},         {"AdobeRGB1998", true, 4, 99},
      {"WideGamutRGB", true, 5, 99},  {"ProPhotoRGB", true, 8, 98},
      {"SwappedRedAndGreen", true, 0, 100},
      {"tone5", true, 6, 90},  // a maker's tone curve, five levels at most
      // Smaller than sRGB in green: the few page colours beyond it are clipped
      // by the display and cannot come back.
      {"PAL-RGB", true, 20, 99},
      // The toe of its tone curve is too steep to learn from these colours.
      {"Rec709", false, 0, 0},
  };
  const std::vector<ColorPair> known = FlatColors();
  const std::set<Color> screen = ScreenColors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    auto profile = Profile(c.profile);
    ASSERT_NE(profile, nullptr);
    std::vector<ColorPair> seen = known;
    for (ColorPair& p : seen) p.seen = profile->ToDevice(p.meant);
    DisplayColorModel model;
    EXPECT_EQ(model.Learn(seen), c.learned);
    if (!c.learned) {
      EXPECT_TRUE(model.IsIdentity());
      continue;
    }
    EXPECT_LE(model.MaxError(), DisplayColorModel::kDefaultTolerance);
    int worst = 0, near = 0;
    for (Color page : screen) {
      const int miss = Miss(model.ToPage(profile->ToDevice(page)), page);
      worst = std::max(worst, miss);
      near += miss <= 2;
    }
    EXPECT_LE(worst, c.worst);
    EXPECT_GE(near * 100, static_cast<int>(screen.size()) * c.near);
  }
}

TEST(DisplayColorModel, TooFewColoursTeachNothing) {
  std::vector<ColorPair> few;
  for (int i = 0; i < DisplayColorModel::kMinimumColors - 1; ++i) {
    few.push_back({MakeColor(10 * i, 20, 30), MakeColor(10 * i + 5, 20, 30)});
  }
  DisplayColorModel model;
  EXPECT_FALSE(model.Learn(few));
  EXPECT_TRUE(model.IsIdentity());
}

TEST(DisplayColorModel, ApplyTurnsACapturedPictureBackIntoPageColours) {
  auto profile = Profile("WideGamutRGB");
  ASSERT_NE(profile, nullptr);
  std::vector<ColorPair> seen = FlatColors();
  for (ColorPair& p : seen) p.seen = profile->ToDevice(p.meant);
  DisplayColorModel model;
  ASSERT_TRUE(model.Learn(seen));
  CxImage page, shown;
  ASSERT_TRUE(RenderWindowImage(TemplateGame(), View{}, &page));
  shown = page;
  profile->Apply(shown);
  model.Apply(shown);
  int worst = 0;
  for (int y = 0; y < page.Height(); y += 3) {
    for (int x = 0; x < page.Width(); x += 3) {
      const RgbQuad a = page.ReadPixel(x, y), b = shown.ReadPixel(x, y);
      worst = std::max(worst, Miss(MakeColor(a.red, a.green, a.blue), MakeColor(b.red, b.green, b.blue)));
    }
  }
  EXPECT_LE(worst, 5);
}

}  // namespace
}  // namespace quarro
