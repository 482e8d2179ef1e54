// Tells the user's pointer moves from the program's by the positions a
// screen cast reports for its cursor: one this program did not put the
// pointer at, lately, is the user's hand. No compositor needed, so tests
// check it on its own.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/desktop.h"

namespace wayland {

class CastHand {
 public:
  // How long a position the program sent may take to come back in the
  // cast (the last one: any time), and how far off it may be.
  static constexpr std::uint64_t kEchoMs = 2000;
  static constexpr int kEchoPixels = 2;

  // The program put the pointer at p at now (milliseconds).
  void Sent(Point p, std::uint64_t now);
  // The cast's cursor was at p at now.
  void Seen(Point p, std::uint64_t now);
  // The user's moves so far.
  std::uint32_t Moves() const { return moves_; }

 private:
  struct Put {
    Point at;
    std::uint64_t time;
  };
  void Forget(std::uint64_t now);

  std::deque<Put> sent_;
  std::optional<Point> last_;
  std::uint32_t moves_ = 0;
};

}  // namespace wayland
