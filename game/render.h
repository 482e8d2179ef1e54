// Every screen of the reference game, drawn as the browser window shows it:
// a Chromium-like frame (tab strip and toolbar) around an 848 x 600 page.
// Other browser families differ only in how tall the frame above the page is
// (View::frameTop); the constants below are those of the default frame.
//
// Positions are window coordinates (the window's outer top-left is 0, 0), the
// coordinates the assistant's reader works in. The layout is fixed; the
// assistant finds it by pixels, so the constants here are for tests and for
// the resource generator, never for the assistant.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/canvas.h"
#include "game/rules.h"

namespace quarro {

// Lobby is the portal's own page: the home icon and no button to go on with.
enum class Screen { Board, PanelA, PanelB, Continue, ContinueGame, BackToGame, Lobby };

constexpr int kPageWidth = 848;
constexpr int kPageHeight = 600;
constexpr int kFrameSide = 8;
constexpr int kFrameTop = 84;

struct View {
  Screen screen = Screen::Board;
  int zoomPercent = 100;
  // The portal draws its buttons in two renderings (0 and 1).
  int variant = 0;
  bool homeIcon = true;
  // The page area of the browser window; the window is the frame around it.
  Size page = {kPageWidth, kPageHeight};
  // Window rows above the page area: tab strip and toolbars, at 100 %.
  int frameTop = kFrameTop;
  // Device pixels per CSS pixel of the monitor (Windows' display scale: 1,
  // 1.25, 1.5...). The browser's frame grows with it; the page's scale is it
  // times the zoom.
  double displayScale = 1.0;
  // Firefox lays pages out in whole sixtieths of a CSS pixel: its page scale
  // is 60 / round(60 / s).
  bool sixtieths = false;
};
constexpr int kWindowWidth = kPageWidth + 2 * kFrameSide;
constexpr int kWindowHeight = kFrameTop + kPageHeight + kFrameSide;
// The page area inside the window.
constexpr Point kPageOrigin{kFrameSide, kFrameTop};

// Centre of the red round element the board screen is found by.
constexpr Point kBoardAnchor{kFrameSide + 190, kFrameTop + 470};
// Centre of the cap edge of the end-of-game mascot.
constexpr Point kPanelAnchor{kBoardAnchor.x + 100, kBoardAnchor.y - 40};
// The play-again button with its halo, inclusive window coordinates: it covers
// every point the assistant may click for it.
struct PanelButtonArea {
  int left, top, right, bottom;
};
constexpr PanelButtonArea kPlayAgainArea{kPanelAnchor.x + 189, kPanelAnchor.y - 42,
                                         kPanelAnchor.x + 375, kPanelAnchor.y + 27};
// Centre of the portal's home icon.
constexpr Point kHomeIcon{kFrameSide + 824, kFrameTop + 22};
// Centres of the portal buttons' words.
constexpr Point kContinueWord{kFrameSide + 430, kFrameTop + 420};
constexpr Point kContinueGameButton{kFrameSide + 430, kFrameTop + 150};
constexpr Point kBackToGameButton{kFrameSide + 430, kFrameTop + 150};
// The lobby's Quarro tile: a click on it goes back to the game. Inclusive.
constexpr PanelButtonArea kLobbyTile{kFrameSide + 170, kFrameTop + 200, kFrameSide + 329,
                                     kFrameTop + 379};

// The outer size of the window around a page area.
inline Size WindowSizeFor(Size page, int frameTop = kFrameTop) {
  return {page.width + 2 * kFrameSide, page.height + frameTop + kFrameSide};
}
// The page area's top-left in the window.
constexpr Point PageOriginFor(int frameTop) { return {kFrameSide, frameTop}; }
// A window point of a frame frameTop tall as the same page point under the
// default frame, where the positions above are.
constexpr Point ToDefaultFrame(Point window, int frameTop) {
  return {window.x, window.y - frameTop + kFrameTop};
}

// --- the page at a scale ------------------------------------------------------
//
// At page scale s the page area of page.width x page.height device pixels
// shows a CSS page of round(page / s) CSS pixels, drawn at that size and
// stretched to the device pixels bilinearly, sampling at pixel centres, as a
// browser stretches a canvas whose drawing buffer has the page's CSS size.
// At display scale 1 the CSS page is the page area's own size: the page was
// laid out in device pixels when it opened and a zoom magnifies that picture
// (the game's page by default), as it always was here.
// The one coordinate convention, used by the renderer and every mapping:
//
//   css = (device - pageOrigin + 0.5) / s - 0.5      (each axis)
//
// where device is a window pixel and pageOrigin is PageOriginOf(view), both
// in device pixels; css 0 is the centre of the page's first CSS pixel. At
// s = 1 the mapping is the identity and the picture is today's 1:1 picture.

// The zoom the browser shows as a percentage: Chrome's 33 % and 67 % are a
// third and two thirds, Firefox's 133 % four thirds.
double ZoomFactor(int zoomPercent);
// Device pixels per CSS pixel of the page: display scale times zoom (in
// Firefox rounded to whole sixtieths of a CSS pixel per device pixel).
double PageScale(const View& view);
// The frame in device pixels: kFrameSide and view.frameTop at the display
// scale.
int DeviceFrameSide(const View& view);
int DeviceFrameTop(const View& view);
// The page area's top-left in the window, and the window's outer size.
Point PageOriginOf(const View& view);
Size WindowSizeOf(const View& view);
// The CSS page the page area shows: what the game lays out in.
Size CssPageSize(const View& view);
// A device window pixel as a CSS page point (the convention above), and back:
// the device window pixel whose centre is nearest a CSS page point.
struct PagePoint {
  double x = 0, y = 0;
};
PagePoint ToPagePoint(const View& view, Point window);
Point ToWindowPoint(const View& view, PagePoint page);
// A device window pixel as the window point of the same page point at 1:1
// under the default frame, where kBoardAnchor and the rest are: the CSS page
// point rounded to the nearest CSS pixel, plus kPageOrigin.
Point ToDefaultWindow(const View& view, Point window);

// Reference point of board cell (col, row): the reader samples around it.
inline Point CellPoint(int col, int row) {
  return {kBoardAnchor.x + 124 + 45 * col, kBoardAnchor.y - 384 + 45 * row};
}

// What a click or a drag end at a window point lands on, so a presenter can
// play the game with the mouse. The page zoom is undone first (window points
// under the default frame at display scale 1).
// Board position 0..99 of the cell under the point, or -1.
int CellAt(Point window, int zoomPercent = 100);
// The screen's one button (play again, continue...) is under the point.
bool ButtonAt(Screen screen, Point window, int zoomPercent = 100);
// The same for a device window pixel of RenderWindow(game, view), at any
// scale and frame.
int CellAt(const View& view, Point window);
bool ButtonAt(const View& view, Point window);

std::string ScreenName(Screen s);
bool ParseScreen(const std::string& name, Screen* out);
// The portal pages that offer CONTINUE, CONTINUE GAME or BACK TO GAME: the
// game shows them as full-page interstitials, over the sidebar's home icon.
inline bool IsInterstitial(Screen s) {
  return s == Screen::Continue || s == Screen::ContinueGame || s == Screen::BackToGame;
}
// Every screen name, "|" between them, for usage texts.
std::string ScreenNames();

// The board text a perfect reading of the screen gives: cells and lamps on
// the board, the button's status item elsewhere.
std::string PerfectReading(const Game& game, Screen screen);

// The whole window for the game in its current state, view.page plus the
// frame (view.frameTop above the page, kFrameSide elsewhere, both at the
// display scale). The game keeps the CSS page's top-left; the portal's sidebar
// sticks to its right edge, whatever its width. The page is drawn at its CSS
// size and stretched to the page scale (see above); the frame likewise at the
// display scale.
Canvas RenderWindow(const Game& game, const View& view);

// --- the game in motion ------------------------------------------------------
//
// One moment of an animation: what the picture shows instead of the resting
// game. Positions are page points at 1:1 of a piece's cell reference pixel
// (CellPoint minus kPageOrigin), fractional while it moves.
struct PieceSprite {
  Piece piece;
  float x = 0, y = 0;
  float flash = 0;      // 0..1: white over the face
  float pop = -1;       // 0..1 while it bursts (the face is gone); < 0 not popping
  bool lifted = false;  // held by the pointer: a shadow under it
};
struct FloatingText {
  std::string text;
  float x = 0, y = 0;  // centre of the baseline
  float alpha = 1;
};
struct Motion {
  // Milliseconds of the game's clock: the background drifts with it.
  double timeMs = 0;
  // The pieces at rest, row by row; the game's own when not given.
  bool cellsGiven = false;
  std::array<Piece, kColumns * kRows> cells{};
  std::vector<PieceSprite> sprites;  // drawn over the board, in order
  std::vector<FloatingText> texts;   // over everything on the board
  int score = -1;                    // the board's score as it counts; -1: the game's
  // The piece under a resting pointer glows: its board position, how much.
  int glowCell = -1;
  float glow = 0;
  // The end panel's entrance: how far the board has dimmed and the panel
  // faded in (0..1 each), and its numbers as they count (-1: the game's).
  float dim = 1;
  float panelAlpha = 1;
  int panelScore = -1;
  int panelTokens = -1;
};
// The window at one moment of the game in motion; the screens without motion
// are drawn as RenderWindow(game, view) draws them.
Canvas RenderWindow(const Game& game, const View& view, const Motion& motion);

// A picture cut from a screen: the reference templates the assistant carries.
struct TemplateCut {
  int id;
  Screen screen;
  int variant;
  Point centre;  // where a search reports it: top-left + (w / 2, h / 2)
  int width;
  int height;
};
const std::vector<TemplateCut>& ReferenceTemplates();
// The game position the templates are cut from: a few engine-free moves in,
// with a special piece on the board so the bonus lamp is lit.
Game TemplateGame();

}  // namespace quarro
