// The game screen: finding the browser window that shows the game, reading
// the board and the game's buttons from its pixels, and playing moves on it
// with synthesized mouse input.
//
// Points and rectangles on the game are window coordinates: pixel offsets
// from the top-left of the game window's outer rectangle, which are the pixel
// coordinates of GameSnapshot. Item rectangles are inclusive on all sides.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/board.h"
#include "imaging/analysis.h"
#include "imaging/text_recog.h"
#include "platform/desktop.h"

// Which screen the game shows; written by the locator only.
//   0 nothing yet, 1 end panel A, 2 end panel B, 3 board,
//   7 portal page with the home icon, 8 portal page, home icon not seen now.
extern std::int32_t ScreenState;

// Play flags, set by the play cycle and obeyed here.
extern std::uint8_t PlayActive;      // auto-play or a requested hint play runs
extern std::uint8_t HintPlayActive;  // the running play is one hint move
extern std::int32_t PlayDelayUnit;   // a play pause is PlayDelayUnit * 301 ms

// Locator state that outlives a cycle. Process-wide, like the rest.
extern WindowHandle RememberedWindow;
extern bool AnchorLocked;
extern std::int32_t SearchSector;
extern bool ZoomResetPending;
extern bool HomeIconSeen;
extern Point HomeIconPoint;
extern WindowHandle SizedWindow;
// The home icon where it stood while the sized page measured 848 x 600. The
// portal's buttons keep their place on the page when the window is resized,
// while the icon follows the right edge: they are found relative to this.
extern Point SizedHomePoint;
// The window a running play (auto-play or a hint move) plays on; while it is
// set the locator takes no other window, so a game that went away is never
// replaced by whatever window is in front. Written by the play cycle.
extern WindowHandle PlayWindow;
// The locator is stepping the page's zoom towards one device pixel per page
// pixel; and where no step lets the page fit the monitor, the page is not
// played. Both for the status line.
bool ZoomBeingSet();
bool PageDoesNotFit();
// The reader found the portal's buttons where the sized page keeps them: the
// page was not zoomed, though it shows no anchor.
void NotePortalPageInSight(WindowHandle window);
// The last locate cycle rested (a window that has shown nothing of the game
// for a while is looked at less often): nothing new was captured.
bool LocateCycleRested();

// The pictures of status items (and cells) that the board display shows, one
// per board-text position; filled by the reader.
extern std::array<Bitmap, kBoardTextLength> SpecialRegionImages;

// Puts every process-wide value above back to its start-up state and drops
// GameSnapshot. The program never needs it; every test does.
void ResetGameScreenState();

// An inclusive rectangle on the game window.
struct ItemRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const ItemRect&, const ItemRect&) = default;
};

// The user holds the primary mouse button (the right one when swapped):
// the user's own hand where the desktop tells it from our input.
bool IsPrimaryButtonDown();
// Waits ms milliseconds while dispatching messages; returns the time waited.
std::uint32_t WaitPumping(std::uint32_t ms);
void PumpMessages();

// The pictures that tell which screen the game shows: the anchors in the
// order they are searched, each with its screen code and the search's
// tolerance, and the portal's home icon, matched loosely (a share of its
// pixels may differ).
struct ScreenTemplate {
  int id;
  int state;
  int tolerance;
  int looseShare;  // per cent; 0: every pixel within the tolerance
};
inline constexpr ScreenTemplate kAnchorTemplates[] = {
    {186, 1, 25, 0}, {183, 2, 25, 0}, {157, 3, 25, 0}};
inline constexpr ScreenTemplate kHomeIconTemplate{988, 7, 45, 15};

// Locator helpers.
std::vector<WindowHandle> CollectCandidateWindows();
WindowHandle FindChildByClass(WindowHandle parent, const std::vector<std::string>& include,
                              const std::vector<std::string>& exclude, bool caseSensitive);
WindowHandle TopLevelAncestor(WindowHandle window);
Point WindowPointToScreen(WindowHandle window, Point p);
// The home icon in its strip at the right edge of a window `width` wide.
// MatchTolerance is left as it was.
bool FindHomeIcon(WindowHandle window, std::int32_t width, Point* found);
// The anchor templates in their order inside the inclusive area: the screen
// code of the first found (1, 2 or 3) with its centre, or 0. Leaves
// MatchTolerance at the anchors' tolerance.
int FindAnchor(WindowHandle window, ItemRect area, Point* found);

// Executor helpers. Button codes: 0 left, 1 right, 2 middle.
bool ClickInRect(WindowHandle window, ItemRect rect, int button, bool restoreCursor,
                 bool doubleClick, std::uint32_t waitAfter, std::uint32_t waitBefore,
                 std::uint32_t hold);
// A drag the user's own hand interrupts (the primary button pressed while it
// is made, where the desktop tells the user's input apart) is released where
// the cursor is, the cursor left there, and *interrupted set.
bool DragBetween(WindowHandle window, Point from, Point to, int button, bool restoreCursor,
                 std::uint32_t waitAfter, std::uint32_t hold, std::uint32_t waitBefore,
                 bool extraStep, std::uint32_t waitAfterPress, bool* interrupted = nullptr);
void MoveCursorTo(std::int32_t x, std::int32_t y);
Point WindowToScreen(WindowHandle window, Point p);
Point RectCenter(ItemRect rect);

class GameScreen {
 public:
  // mainWindow is the program's own window, never taken for the game.
  explicit GameScreen(WindowHandle mainWindow = 0);
  virtual ~GameScreen();
  GameScreen(const GameScreen&) = delete;
  GameScreen& operator=(const GameScreen&) = delete;

  // --- locator ---
  bool LocateGame();
  bool FindGameWindow();
  bool HasWindow() const { return gameWindow != 0; }
  bool IsReady() const { return gameWindow != 0 && anchor.x != 0 && anchor.y != 0; }
  bool IsActive() const;
  Point GetAnchor() const { return anchor; }
  void Activate();
  // Rebuilds itemRects around anchor; the cells wait for the next grid reading.
  void SetItemRects();
  void CaptureGameWindow(WindowHandle window);

  // --- reader ---
  BoardText ReadScreen();
  // Reads what GameSnapshot shows, by ScreenState and anchor as they stand:
  // ReadScreen after its locate cycle.
  BoardText ReadCapture();
  // Read relative to the end panel's own anchor, wherever it was found.
  int ReadFinalScore();
  int ReadTokens();
  char DetectContinue();
  char DetectContinueGame();
  char DetectPlayAgain();
  char DetectSecondMarker();
  char DetectWarningMarker();
  void ReadGrid(BoardText& text);
  // l, t, r, b: the 15 x 20 sample of one cell.
  char ClassifyCell(int l, int t, int r, int b) const;
  void CaptureItemImages(const BoardText& text);

  // --- executor ---
  bool ExecuteMove(const MoveList& moves);
  bool BoardStillInPlace();

  WindowHandle gameWindow = 0;
  TextRecog recog;
  Point anchor;
  std::array<ItemRect, kBoardTextLength> itemRects{};
  // Centre of the end panel's mascot in the last reading that saw the panel:
  // the anchor itself on the panel screens, the loose match when the panel
  // rises over a board still found by its own anchor. (0, 0) when none.
  Point panelAnchor;

 private:
  WindowHandle mainWindow_ = 0;
};
