#include "platform/wayland/cast_hand.h"

#include <algorithm>
#include <cstdlib>

namespace wayland {

void CastHand::Forget(std::uint64_t now) {
  // The last place stays ours however late the cast tells it: a still
  // screen sends no frame, and the next one, seconds on, shows it.
  while (sent_.size() > 1 && now - sent_.front().time > kEchoMs) sent_.pop_front();
}

void CastHand::Sent(Point p, std::uint64_t now) {
  Forget(now);
  sent_.push_back({p, now});
}

void CastHand::Seen(Point p, std::uint64_t now) {
  Forget(now);
  // Where the pointer stood when we began is nobody's move; nor is a
  // position told again.
  const bool first = !last_.has_value();
  if (!first && *last_ == p) return;
  last_ = p;
  if (first) return;
  const bool ours = std::any_of(sent_.begin(), sent_.end(), [&](const Put& put) {
    return std::abs(put.at.x - p.x) <= kEchoPixels && std::abs(put.at.y - p.y) <= kEchoPixels;
  });
  if (!ours) ++moves_;
}

}  // namespace wayland
