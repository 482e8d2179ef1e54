// Image analysis primitives: cut, count, binarise, search.
//
// Free functions over bitmap handles, as the game-screen code expects them. A
// bitmap handle here is an owned picture: a function that makes a new one
// hands it over in a Bitmap, and a null Bitmap is "no bitmap". Every function
// takes null or empty pictures and rectangles of any shape without harm.
//
// Pixel coordinates count x from the left and y from the top. Rectangles are
// inclusive (right and bottom inside) unless a function says otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/cximage.h"
#include "platform/desktop.h"

using Bitmap = std::unique_ptr<CxImage>;

// Per-channel tolerance of FindTemplate, FindTemplateLoose and FindColorPixel.
// Callers raise it around a search and put it back to kDefaultMatchTolerance.
constexpr int kDefaultMatchTolerance = 2;
// One per thread: a search on a worker thread keeps its own.
extern thread_local int MatchTolerance;

// The last capture of the game window, in window coordinates. Reads through
// any window other than the desktop come from here.
extern Bitmap GameSnapshot;

// Outline colours for diagnostics: search areas and matches.
constexpr Color AreaPen = MakeColor(0x00, 0xFF, 0x00);
constexpr Color MatchPen = MakeColor(0xFF, 0x00, 0x00);

// Copies (l, t, r, b) into *out. The desktop window reads the screen (and,
// with outline, marks the area on screen afterwards so the mark is not in the
// picture); any other window, including 0, cuts from GameSnapshot, where
// pixels outside the snapshot come out black. An empty or inverted rectangle,
// a rectangle larger than CxImage allows, a failed screen capture or a
// missing snapshot gives false and a null *out. A picture already in *out is
// captured into (its memory reused) when the screen is read.
bool CaptureRegion(WindowHandle window, int l, int t, int r, int b, Bitmap* out, bool outline);

int CountColorPixels(const CxImage* bitmap, Color color, int tolerance);
int CaptureAndCount(WindowHandle window, Color color, int l, int t, int r, int b, int tolerance);

// Every pixel matching a within tolerance becomes exactly a, every other one
// exactly b, in a new 24-bit picture stored in *out (which may hold the
// source: it is replaced). True when any pixel matched a. A null or empty
// source gives a null *out and false.
bool FilterTwoColors(const CxImage* source, Color a, Color b, Bitmap* out, int tolerance);

// First placement in raster order (top row first, then left to right) where
// the template agrees with the area; *out is its centre (x0 + w / 2,
// y0 + h / 2). Palette pictures compare colours exactly. *out is untouched
// when nothing is found.
bool FindTemplate(const CxImage* area, const CxImage* tpl, Point* out);
// As FindTemplate, but a placement may disagree in up to
// (int)(percent / 100 * w * h) pixels.
bool FindTemplateLoose(const CxImage* area, const CxImage* tpl, Point* out, float percent);

// Searches the template inside (l, t, r, b) of the window; *out is in window
// coordinates. The flags outline the area (AreaPen) and the match (MatchPen)
// on screen.
bool LocateTemplate(WindowHandle window, const CxImage* tpl, Point* out, int l, int t, int r, int b,
                    bool showMatch, bool showArea);
bool LocateTemplateLoose(WindowHandle window, const CxImage* tpl, Point* out, int l, int t, int r,
                         int b, bool showMatch, bool showArea, float percent);
bool LocateResource(WindowHandle window, int id, Point* out, int l, int t, int r, int b,
                    bool showMatch, bool showArea);
bool LocateResourceLoose(WindowHandle window, int id, Point* out, int l, int t, int r, int b,
                         bool showMatch, bool showArea, float percent);

// Searches columns x0..x1-1 and rows y0..y1-1 (x1 and y1 included when
// inclusive) for a pixel within MatchTolerance of color.
//   mode 0: direction 0 keeps the leftmost column, direction 1 the rightmost,
//           the topmost pixel of that column either way;
//   mode 1: direction 0 keeps the topmost row, direction 1 the bottom-most,
//           the leftmost pixel of that row either way.
// When the area starts at or beyond the picture's right or bottom edge *out
// is untouched; otherwise a miss leaves it at (-1, -1).
bool FindColorPixel(const CxImage* bitmap, Color color, Point* out, int x0, int y0, int x1, int y1,
                    int mode, int direction, bool inclusive);

// One-pixel outline through the four inclusive corners: on the screen, in the
// coordinates of the window's outer rectangle, or into a picture.
void DrawOutline(WindowHandle window, int l, int t, int r, int b, Color pen);
void DrawOutline(CxImage* picture, int l, int t, int r, int b, Color pen);

// Width and height; 0 x 0 for no picture.
Size BitmapSize(const CxImage* bitmap);

// The picture of res/bitmaps/<id>.bmp; null for an unknown id.
Bitmap LoadBitmapResource(int id);

// Copies the exclusive rectangle (l, t, r, b) of source into *out.
bool CopyDcRect(const CxImage* source, int l, int t, int r, int b, Bitmap* out);

// The inclusive rectangle (l, t, r, b) of bitmap resource id; null when the
// resource is unknown or the rectangle empty.
Bitmap CutResourceTile(int l, int t, int r, int b, int id);

// A picture of the same depth and colour table as source holding its
// width x height pixels from (left, top); pixels outside source are black.
// Null when the size is empty or too large.
Bitmap CopyRegion(const CxImage& source, std::int64_t left, std::int64_t top, std::int64_t width,
                  std::int64_t height);
