// The page's address query (?seed=N&short=1&screen=NAME&anim=SPEED) as the
// reference game's command line, so the page and quarro-game.exe start the
// same way. &at=MS holds the page's game clock at that moment of its
// timeline, as `mimbo render --at` draws it.
#pragma once

#include <string>
#include <string_view>

#include "game/game_args.h"

namespace quarro {

// False with a one-line reason for a value it does not understand. Names it
// does not know are left alone: pages get all kinds of parameters appended.
// *at is the held clock, -1 when it runs.
bool ParsePageQuery(std::string_view query, GameArgs* out, std::string* error,
                    long long* at = nullptr);

}  // namespace quarro
