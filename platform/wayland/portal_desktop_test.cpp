#include "platform/wayland/portal_desktop.h"

#include <gtest/gtest.h>

// The answer to a call is listened for on this path before the call is made:
// a wrong one waits for an answer that never comes.
TEST(PortalRequestPath, IsTheSenderWithoutColonAndDotsThenTheToken) {
  const struct {
    const char* unique;
    const char* token;
    const char* path;
  } cases[] = {
      {":1.42", "quarro7_1", "/org/freedesktop/portal/desktop/request/1_42/quarro7_1"},
      {":1.1055", "t", "/org/freedesktop/portal/desktop/request/1_1055/t"},
      {":12.3.4", "a_b", "/org/freedesktop/portal/desktop/request/12_3_4/a_b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortalRequestPath(c.unique, c.token), c.path) << c.unique;
  }
}
