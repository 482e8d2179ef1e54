/*
 * Plays short timelines of pointer events into a CastHand and compares the number of user moves it
 * counts. Each case starts with a seen position, which only sets the baseline and counts for
 * nothing. Sent and seen events then follow in time order.
 */
#include "platform/wayland/cast_hand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One event of a run: the program sends the pointer somewhere, or the cast
// reports where it is.
struct Event {
  bool sent;
  Point at;
  // Milliseconds, never falling along a list: CastHand subtracts them unsigned, and an earlier
  // time would wrap to a huge age.
  std::uint64_t time;
};

std::uint32_t MovesAfter(const std::vector<Event>& events) {
  wayland::CastHand hand;
  for (const Event& e : events) {
    if (e.sent) {
      hand.Sent(e.at, e.time);
    } else {
      hand.Seen(e.at, e.time);
    }
  }
  return hand.Moves();
}

constexpr bool kSent = true, kSeen = false;

}  // namespace

TEST(CastHand, OnlyPlacesTheProgramDidNotPutThePointerAtAreTheUsers) {
  // The last two cases show when a sent place expires. At 2021 the place sent at 10 is 2011 ms
  // old, over kEchoMs, so seeing it again counts as a move. At 3000 the place sent at 20 is 2980
  // ms old, yet it still matches because the newest one is kept.
  const struct {
    const char* what;
    std::vector<Event> events;
    std::uint32_t moves;
  } cases[] = {
      {"where the pointer stood at the start", {{kSeen, {500, 400}, 0}}, 0},
      {"a drag's steps echoed late, some skipped",
       {{kSeen, {500, 400}, 0},
        {kSent, {100, 100}, 10},
        {kSent, {140, 100}, 30},
        {kSent, {180, 100}, 50},
        {kSeen, {100, 100}, 60},
        {kSeen, {180, 100}, 120}},
       0},
      {"an echo off by a pixel or two",
       {{kSeen, {500, 400}, 0}, {kSent, {100, 100}, 10}, {kSeen, {102, 99}, 40}},
       0},
      {"the same place told again", {{kSeen, {500, 400}, 0}, {kSeen, {500, 400}, 500}}, 0},
      {"the user moves the pointer",
       {{kSeen, {500, 400}, 0}, {kSeen, {510, 405}, 100}, {kSeen, {530, 410}, 150}},
       2},
      {"the user during a drag",
       {{kSeen, {500, 400}, 0},
        {kSent, {100, 100}, 10},
        {kSeen, {100, 100}, 40},
        {kSeen, {103, 130}, 80},
        {kSent, {140, 100}, 90},
        {kSeen, {140, 100}, 120}},
       1},
      {"a place we left long ago",
       {{kSeen, {500, 400}, 0},
        {kSent, {100, 100}, 10},
        {kSent, {200, 100}, 20},
        {kSeen, {100, 100}, 20 + 2001}},
       1},
      {"where we left it, told seconds later with the next frame",
       {{kSeen, {500, 400}, 0},
        {kSent, {100, 100}, 10},
        {kSent, {200, 100}, 20},
        {kSeen, {100, 100}, 40},
        {kSeen, {200, 100}, 3000}},
       0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MovesAfter(c.events), c.moves) << c.what;
  }
}
