// For tests on the fake desktop: when the running test has failed by the time
// this goes out of scope, the screen is left behind as a .bmp beside the other
// temporary files, and its path printed. Declare it after the desktop.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/fake/fake_desktop.h"

class ScreenOnFailure {
 public:
  explicit ScreenOnFailure(FakeDesktop& desktop) : desktop_(desktop) {}
  ScreenOnFailure(const ScreenOnFailure&) = delete;
  ScreenOnFailure& operator=(const ScreenOnFailure&) = delete;

  ~ScreenOnFailure() {
    if (!::testing::Test::HasFailure()) return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "fake_screen";
    if (info != nullptr) name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised test names
    }
    const std::string path = ::testing::TempDir() + name + ".bmp";
    if (desktop_.WriteScreenBmp(path)) std::fprintf(stderr, "Fake screen: %s\n", path.c_str());
  }

 private:
  FakeDesktop& desktop_;
};
