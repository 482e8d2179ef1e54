/*
 * Checks how board characters become cell records, how a whole text lands in the global WorkBoard,
 * and which texts count as settled. The decoding tests work on local records, while the LoadBoard
 * tests read layer 0 after a load. That array outlives each test, so a test must load its own
 * board before looking at it.
 */
#include "engine/board.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"

namespace {

// The order here is that of the rows in the case table, not that of Animal's members; the rows are
// filled by position, so moving a field silently changes what they mean.
struct Fields {
  char kind;
  int seed, doubler, markA, markB, special;
};

// The trace names the code in a failure, since the table loop would otherwise report the same line
// for each code.
void ExpectFields(char code, const Fields& f) {
  Animal a;
  a.Decode(code);
  SCOPED_TRACE(std::string("code ") + code);
  EXPECT_EQ(a.kind, f.kind);
  EXPECT_EQ(a.seed, f.seed);
  EXPECT_EQ(a.doubler, f.doubler);
  EXPECT_EQ(a.markA, f.markA);
  EXPECT_EQ(a.markB, f.markB);
  EXPECT_EQ(a.special, f.special);
}

TEST(AnimalDecode, EveryPieceCodeGivesItsKindAndFlags) {
  const struct {
    char code;
    Fields f;
  } cases[] = {
      {'0', {'0', 1, 0, 0, 0, 0}}, {'1', {'1', 1, 0, 0, 0, 0}}, {'2', {'2', 1, 0, 0, 0, 0}},
      {'3', {'3', 1, 0, 0, 0, 0}}, {'4', {'4', 1, 0, 0, 0, 0}}, {'5', {'5', 1, 0, 0, 0, 0}},
      {'6', {'6', 1, 0, 0, 0, 1}}, {'7', {'4', 0, 1, 0, 1, 0}}, {'8', {'4', 0, 1, 0, 1, 0}},
      {'9', {'1', 1, 0, 0, 0, 0}}, {'a', {'2', 1, 0, 0, 0, 0}}, {'b', {'1', 0, 1, 0, 1, 0}},
      {'c', {'4', 1, 0, 0, 0, 0}}, {'d', {'3', 1, 0, 0, 0, 0}}, {'e', {'2', 1, 0, 0, 0, 0}},
      {'f', {'5', 1, 0, 0, 0, 0}}, {'g', {'1', 1, 0, 0, 0, 0}}, {'h', {'5', 0, 1, 0, 1, 0}},
      {'i', {'5', 0, 1, 0, 1, 0}}, {'j', {'5', 0, 1, 1, 0, 0}}, {'k', {'0', 0, 1, 0, 1, 0}},
      {'l', {'3', 0, 1, 0, 1, 0}}, {'m', {'3', 0, 1, 0, 1, 0}}, {'n', {'2', 0, 1, 0, 1, 0}},
      {'o', {'2', 0, 1, 0, 1, 0}}, {'p', {'2', 0, 1, 0, 1, 0}}, {'q', {'2', 0, 1, 1, 0, 0}},
      {'r', {'1', 0, 1, 1, 0, 0}}, {'s', {'4', 0, 1, 1, 0, 0}}, {'t', {'3', 0, 1, 1, 0, 0}},
      {'u', {'0', 0, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) ExpectFields(c.code, c.f);
}

TEST(AnimalDecode, EveryOtherByteIsAnEmptyCell) {
  const std::string codes = "0123456789abcdefghijklmnopqrstu";
  for (int b = 0; b < 256; ++b) {
    // From 128 up this is negative where char is signed, which exercises Decode's cast to unsigned
    // before it indexes the table.
    const char c = static_cast<char>(b);
    if (codes.find(c) != std::string::npos) continue;
    Animal a;
    a.Decode('6');  // decoding must clear what was there
    a.Decode(c);
    EXPECT_EQ(a, Animal()) << "byte " << b;
    EXPECT_FALSE(a.IsOccupied()) << "byte " << b;
  }
}

// '1', 'b' and 'r' all decode to kind '1', so they group together, yet 'b' and 'r' differ only in
// which mark is set. Equality has to see that difference.
TEST(AnimalDecode, MarkedCodesShareTheKindButNotTheRecord) {
  Animal plain, markB, markA;
  plain.Decode('1');
  markB.Decode('b');
  markA.Decode('r');
  EXPECT_EQ(plain.kind, markB.kind);
  EXPECT_EQ(plain.kind, markA.kind);
  EXPECT_NE(plain, markB);
  EXPECT_NE(markA, markB);
  EXPECT_TRUE(plain.IsOccupied());
}

TEST(AnimalEquality, EachFieldTakesPart) {
  // These are the one-byte flags, reached through member pointers; kind has another type and is
  // checked separately below.
  uint8_t Animal::*flags[] = {&Animal::markA, &Animal::special, &Animal::markB, &Animal::doubler,
                              &Animal::seed};
  for (auto f : flags) {
    Animal a, b;
    // Setting the flag on one side must break equality and setting it on the other must restore
    // it, so a field left out of operator== fails at the first check.
    b.*f = 1;
    EXPECT_NE(a, b);
    EXPECT_FALSE(a == b);
    a.*f = 1;
    EXPECT_EQ(a, b);
  }
  Animal a, b;
  b.kind = '3';
  EXPECT_NE(a, b);
  b.Clear();
  EXPECT_EQ(a, b);
}

TEST(LoadBoard, PositionsMapToColumnAndRow) {
  BoardText text(kBoardTextLength, '.');
  text[0] = '1';   // top-left
  text[9] = '2';   // top-right
  text[90] = '3';  // bottom-left
  text[99] = 'j';  // bottom-right
  // 47 % 10 gives column 7 and 47 / 10 gives row 4; swapped indices would put the piece at column
  // 4, row 7.
  text[47] = '6';  // column 7, row 4
  Engine::LoadBoard(text);
  EXPECT_EQ(WorkBoard[0][0][0].kind, '1');
  EXPECT_EQ(WorkBoard[9][0][0].kind, '2');
  EXPECT_EQ(WorkBoard[0][9][0].kind, '3');
  // 'j' is a reader code, not a kind: it decodes to kind '5' with mark A.
  EXPECT_EQ(WorkBoard[9][9][0].kind, '5');
  EXPECT_EQ(WorkBoard[9][9][0].markA, 1);
  EXPECT_EQ(WorkBoard[7][4][0].special, 1);
  // The total catches pieces written to cells that the checks above do not look at.
  int occupied = 0;
  for (auto& column : WorkBoard)
    for (auto& cell : column) occupied += cell[0].IsOccupied();
  EXPECT_EQ(occupied, 5);
}

TEST(LoadBoard, BlankShortAndOddTextsLeaveNoStrayPieces) {
  const std::string full(kBoardTextLength, '4');
  const BoardText cases[] = {
      BoardText(kBoardTextLength, '.'),
      BoardText(),
      BoardText("X v A \xff\x80"),
      BoardText(kBoardTextLength, '\xff'),
  };
  for (const auto& text : cases) {
    // Filling all the cells first makes a cell that the second load skips show up as a leftover
    // piece.
    Engine::LoadBoard(full);
    Engine::LoadBoard(text);
    for (int x = 0; x < kBoardSize; ++x)
      for (int y = 0; y < kBoardSize; ++y) EXPECT_EQ(WorkBoard[x][y][0], Animal());
  }
  // A short text keeps what it has.
  Engine::LoadBoard("..7");
  // The character '7' is a marked code of kind '4', so the kind differs from the text.
  EXPECT_EQ(WorkBoard[2][0][0].kind, '4');
  EXPECT_FALSE(WorkBoard[3][0][0].IsOccupied());
}

TEST(CellsCanRest, OnlySettledColumnsPass) {
  // Rows from the top; each case names the cells that hold a piece.
  auto board = [](std::initializer_list<int> pieces) {
    BoardText text(kBoardTextLength, '.');
    for (int p : pieces) text[p] = '3';
    return text;
  };
  // In the gap case, 72 stands over the empty cell 82 although 92 is filled, so looking only at
  // the bottom row would miss it. The short text has its piece at cell 0, and cell 10 lies past
  // its end and reads as empty.
  const struct {
    const char* what;
    BoardText text;
    bool rests;
  } cases[] = {
      {"empty board", board({}), true},
      {"one piece on the bottom row", board({95}), true},
      {"a full column", board({4, 14, 24, 34, 44, 54, 64, 74, 84, 94}), true},
      {"a piece over an empty cell", board({85}), false},
      {"a gap inside a column", board({72, 92}), false},
      {"a top-row piece over nothing", board({9, 99}), false},
      {"a short text reads empty below", BoardText("3"), false},
      {"status items do not count", board({100, 105, 113}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CellsCanRest(c.text), c.rests);
  }
}

}  // namespace
