// The engine's one-ply search against a plain re-statement of the rules:
// board as a flat vector, groups by an explicit-stack walk, gravity by
// compacting each column, the choice by "last move with the highest score".
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "settings/settings.h"

namespace {

struct Piece {
  int kind = -1;  // -1: empty
  bool seed = false, doubler = false, special = false;
};
// Row * 10 + column. Plain arrays rather than containers: this runs a few
// million times under the sanitizers.
struct Grid {
  Piece at[100];
};

Piece FromCode(char c) {
  static const std::string codes = "0123456789abcdefghijklmnopqrstu";
  static const std::string kinds = "0123456441214325155503322221430";
  static const std::string marked = "78bhijklmnopqrstu";
  const auto i = codes.find(c);
  if (c == '\0' || i == std::string::npos) return {};
  Piece p;
  p.kind = kinds[i] - '0';
  p.doubler = marked.find(c) != std::string::npos;
  p.seed = !p.doubler;
  p.special = c == '6';
  return p;
}

struct Rules {
  bool relaxed, high_score, warning;
};

int Resolve(Grid g, const Rules& rules) {
  int total = 0;
  for (bool fell = true; fell;) {
    for (int start = 0; start < 100; ++start) {
      if (g.at[start].kind < 0 || !g.at[start].seed) continue;
      // Explicit-stack walk; the group is everything pushed.
      int group[100], size = 0, next = 0;
      bool seen[100] = {};
      group[size++] = start;
      seen[start] = true;
      while (next < size) {
        const int p = group[next++];
        const int x = p % 10, y = p / 10;
        const int around[4] = {x > 0 ? p - 1 : -1, x < 9 ? p + 1 : -1, y > 0 ? p - 10 : -1,
                               y < 9 ? p + 10 : -1};
        for (int q : around) {
          if (q >= 0 && !seen[q] && g.at[q].kind == g.at[start].kind) {
            seen[q] = true;
            group[size++] = q;
          }
        }
      }
      bool doubled = false;
      for (int i = 0; i < size; ++i) doubled = doubled || g.at[group[i]].doubler;
      const int points = doubled ? 2 * size : size;
      if (size >= 5) {
        total += points;
        if (g.at[start].special) total += rules.high_score ? -500 : 500;
        for (int i = 0; i < size; ++i) g.at[group[i]] = Piece();
      } else if (size >= 2 && rules.relaxed) {
        total += points;
      }
    }
    fell = false;
    for (int x = 0; x < 10; ++x) {
      Piece column[10];
      int n = 0;
      for (int y = 9; y >= 0; --y)
        if (g.at[y * 10 + x].kind >= 0) column[n++] = g.at[y * 10 + x];
      for (int y = 9, i = 0; y >= 0; --y, ++i) {
        const Piece want = i < n ? column[i] : Piece();
        if ((g.at[y * 10 + x].kind >= 0) != (want.kind >= 0)) fell = true;
        g.at[y * 10 + x] = want;
      }
    }
  }
  int top = 0;
  for (int x = 0; x < 10; ++x) top += g.at[x].kind >= 0;
  if (rules.relaxed) return total - top + 10;
  return top > 0 && rules.warning ? total - 1000 : total;
}

struct Scored {
  int from, to, score;
};

std::vector<Scored> AllMoves(const Grid& g, const Rules& rules) {
  std::vector<Scored> moves;
  for (int from = 0; from < 100; ++from) {
    if (g.at[from].kind < 0) continue;
    const int x = from % 10;
    Piece stack[10];  // the picked piece first
    int size = 0;
    for (int y = from / 10; y >= 0; --y)
      if (g.at[y * 10 + x].kind >= 0) stack[size++] = g.at[y * 10 + x];
    for (int k = 0; k < 10; ++k) {
      if (k == x) continue;
      int count = 0, top_row = 10;
      for (int y = 9; y >= 0; --y) {
        if (g.at[y * 10 + k].kind >= 0) {
          ++count;
          top_row = y;
        }
      }
      const int land = top_row - 1;
      if (count + size > 10 || land - size + 1 < 0) continue;
      Grid next = g;
      for (int y = from / 10; y >= 0; --y) next.at[y * 10 + x] = Piece();
      for (int i = 0; i < size; ++i) next.at[(land - i) * 10 + k] = stack[i];
      moves.push_back({from, land * 10 + k, Resolve(next, rules)});
    }
  }
  return moves;
}

// The search keeps the last move whose score reaches the best so far, never
// below 0; the relaxed pass runs only when the strict one found nothing above 0,
// and keeps the strict pass's pick unless it records one of its own.
Engine::Move ReferenceBestMove(const std::string& text, bool high_score, bool strict_pass) {
  Grid g;
  for (int i = 0; i < 100 && i < static_cast<int>(text.size()); ++i) g.at[i] = FromCode(text[i]);
  const bool warning = text.size() > 111 && text[111] == 'X';
  Engine::Move chosen{-11, -11};
  auto pass = [&](bool relaxed) {
    int best = 0;
    for (const Scored& m : AllMoves(g, {relaxed, high_score, warning})) {
      if (m.score >= best) {
        best = m.score;
        chosen = {m.from, m.to};
      }
    }
    return best;
  };
  if (!strict_pass || pass(false) == 0) pass(true);
  return chosen;
}

// Boards of 2..7 kinds so that groups, clears and cascades are common; any of
// the 31 codes; heights from empty to full.
std::string RandomBoard(std::mt19937& rng) {
  const std::string codes = "0123456789abcdefghijklmnopqrstu";
  const int kinds = 2 + rng() % 6;
  std::string pool;
  for (char c : codes)
    if (FromCode(c).kind < kinds) pool += c;
  std::string text(114, '.');
  const int tall = rng() % 11;
  for (int x = 0; x < 10; ++x) {
    const int h = std::min<int>(10, rng() % (tall + 1) + rng() % 3);
    for (int i = 0; i < h; ++i) {
      // Mostly plain pieces, so seeds are plentiful.
      const char c = rng() % 4 ? "0123456"[rng() % kinds] : pool[rng() % pool.size()];
      text[(9 - i) * 10 + x] = c;
    }
  }
  if (rng() % 3 == 0) text[111] = 'X';
  return text;
}

// Four chunks, each its own test so that they can run side by side. The
// sanitizer build runs 300 boards per chunk to stay within a few seconds; a
// plain build runs 2500.
#ifndef MIMBO_REFERENCE_BOARDS
#define MIMBO_REFERENCE_BOARDS 2500
#endif

class ReferenceSearch : public ::testing::TestWithParam<unsigned> {};

TEST_P(ReferenceSearch, EngineAgreesOnRandomSettledBoards) {
  const int kBoards = MIMBO_REFERENCE_BOARDS;
  std::mt19937 rng(20261212 + GetParam());
  int moves_found = 0;
  for (int i = 0; i < kBoards; ++i) {
    const std::string text = RandomBoard(rng);
    const bool high = rng() % 2;
    // Every fifth board with no time at all: the relaxed pass alone decides.
    const bool timed = i % 5 != 0;
    ResetSettingsToDefaults();
    HighScoreMode = high;
    ThinkSpeed = timed ? 60 : 0;
    Engine::LoadBoard(text);
    const Engine::Move got = Engine::FindBestMove();
    const Engine::Move want = ReferenceBestMove(text, high, timed);
    ASSERT_EQ(got.from, want.from)
        << "board " << i << " " << text.substr(0, 100) << " high=" << high << " timed=" << timed;
    ASSERT_EQ(got.to, want.to) << "board " << i << " " << text.substr(0, 100);
    moves_found += want.from >= 0;
  }
  ResetSettingsToDefaults();
  // The sample must reach the interesting paths, not just empty boards.
  EXPECT_GT(moves_found, kBoards * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceSearch, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
