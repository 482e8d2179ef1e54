// A stand-in player for the reference game: the best immediate points, ties
// to the last move in scan order, as the assistant's engine breaks them. Used
// where the engine is not linked (the resource generator) and to check that
// games end by themselves.
#pragma once

#include <cstdint>

#include "game/rules.h"

namespace quarro {

// Board-text positions of the chosen move; false when there is none.
bool ChooseGreedyMove(const Game& game, int* fromPos, int* toPos);

// A game from seed after up to `moves` greedy moves (fewer when it ends or no
// move is left): boards with marks, lamps and gaps for tests and benchmarks.
Game PlayGreedy(std::uint64_t seed, int moves);

}  // namespace quarro
