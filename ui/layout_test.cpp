// Window geometry and the options dialog's rules, on the figures the windows
// are built to.
#include <gtest/gtest.h>

#include "ui/main_layout.h"
#include "ui/options_rules.h"
#include "ui/skin_layout.h"

namespace {

TEST(SkinLayout, StatusPanesFollowTheClientSize) {
  // The main window's client area, expanded and collapsed: the bottom line
  // stays at the bottom either way.
  for (int h : {330, 330 - kCollapseStep}) {
    const auto panes = StatusPaneRects(228, h);
    EXPECT_EQ(panes[0], (Rect{9, h - 15, 153, h + 2})) << h;
    EXPECT_EQ(panes[1], (Rect{169, h - 15, 228, h})) << h;
    EXPECT_EQ(panes[2], (Rect{10, h - 113, 112, h - 100})) << h;
    EXPECT_EQ(panes[3], (Rect{113, h - 113, 223, h - 100})) << h;
    EXPECT_EQ(panes[4], (Rect{10, h - 100, 223, h - 85})) << h;
  }
}

TEST(SkinLayout, PressedThenHoverThenDisabledPicture) {
  EXPECT_EQ(ButtonImageFor(kAutoPlayLook, true, true, true), 152);
  // A button disabled under the mouse keeps its hover picture.
  EXPECT_EQ(ButtonImageFor(kAutoPlayLook, false, true, true), 151);
  EXPECT_EQ(ButtonImageFor(kAutoPlayLook, false, false, true), 164);
  EXPECT_EQ(ButtonImageFor(kStopLook, false, false, false), 153);
}

TEST(MainLayout, HighDpiResizeByLogicalInchSum) {
  struct Case {
    int sum;
    DpiResize expected;
  };
  // 228 x 330 skin: 234 wide, 1.18 / 1.21 / 1.39 as high.
  for (const Case& c :
       {Case{192, {false, 0, 0}}, Case{193, {false, 0, 0}}, Case{194, {true, 234, 389}},
        Case{240, {true, 234, 389}}, Case{241, {true, 234, 389}}, Case{242, {true, 234, 399}},
        Case{288, {true, 234, 399}}, Case{290, {true, 234, 458}}, Case{384, {true, 234, 458}}}) {
    EXPECT_EQ(HighDpiResize(c.sum, 228, 330), c.expected) << c.sum;
  }
}

TEST(MainLayout, CollapseThenExpandRestoresEveryRectangle) {
  const auto placed = StartupPlacements(228, 330);
  EXPECT_EQ(placed[0].id, kIdCornerStatic);
  EXPECT_EQ(placed[0].rect, (Rect{153, 313, 224, 327}));
  EXPECT_EQ(placed[3].id, kIdAutoPlay);
  EXPECT_EQ(placed[3].rect, (Rect{119, 260, 195, 284}));

  const CollapseGeometry start{{100, 50, 350, 430},
                               {placed[3].rect, placed[1].rect, placed[2].rect, placed[4].rect}};
  const CollapseGeometry collapsed = ToggleCollapse(start, true);
  EXPECT_EQ(collapsed.window, (Rect{100, 50, 350, 179}));
  EXPECT_EQ(collapsed.buttons[0], (Rect{119, 9, 195, 33}));
  EXPECT_EQ(ToggleCollapse(collapsed, false), start);

  // Expanding during auto-play leaves Show Hint off.
  EXPECT_FALSE(ShowHintEnabled(true, true));
  EXPECT_FALSE(ShowHintEnabled(false, false));
  EXPECT_TRUE(ShowHintEnabled(true, false));
}

TEST(OptionsRules, SpeedCaptionAndOffRangeSpeed) {
  EXPECT_EQ(ThinkSpeedCaption(3), "Intelligence - Play speed        3  ");
  EXPECT_EQ(ThinkSpeedCaption(60), "Intelligence - Play speed        60  ");
  for (auto [stored, shown] : {std::pair{0, 3}, {1, 1}, {60, 60}, {61, 3}, {-7, 3}})
    EXPECT_EQ(ThinkSpeedShown(stored), shown) << stored;
  SettingsValues file;
  file.ThinkSpeed = 0;
  file.PlayTime = 3;
  const SettingsValues form = OptionsFromSettings(file);
  EXPECT_EQ(form.ThinkSpeed, 3);
  EXPECT_EQ(form.PlayTime, 3);
}

TEST(OptionsRules, PlayAgainAndPlayTimeKeepEachOtherConsistent) {
  SettingsValues form;
  form.PlayTime = 3;  // "8 hour"
  form.AlwaysPlayAgain = false;
  OnPlayAgainClicked(&form, true);
  EXPECT_EQ(form.PlayTime, kPlayTimeNeverStop);
  EXPECT_FALSE(PlayTimeListEnabled(form));
  form.AlwaysPlayAgain = true;
  OnPlayAgainClicked(&form, false);
  EXPECT_EQ(form.PlayTime, kPlayTimeNeverStop);
  EXPECT_TRUE(PlayTimeListEnabled(form));

  form.AlwaysPlayAgain = false;
  form.PlayTime = 1;
  OnPlayTimeChosen(&form);
  EXPECT_TRUE(form.AlwaysPlayAgain);
  EXPECT_STREQ(kPlayTimeItems[kPlayTimeNeverStop], "Never Stop");
}

TEST(OptionsRules, DefaultButtonValues) {
  const SettingsValues d = OptionsDefaults();
  EXPECT_EQ(d.ThinkSpeed, 3);
  EXPECT_TRUE(d.AlwaysHint);
  EXPECT_FALSE(d.MinimizeToTray);
  EXPECT_TRUE(d.AlwaysOnTop);
  EXPECT_TRUE(d.AlwaysPlayAgain);
  EXPECT_EQ(d.PlayTime, 6);
  EXPECT_FALSE(d.PlaySoundOnStart);
  EXPECT_FALSE(SoundControlsEnabled(d));
  EXPECT_EQ(d.SoundFile, "Zendor.wav");
  EXPECT_FALSE(d.HighScoreMode);
}

}  // namespace
