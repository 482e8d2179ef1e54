// The page area of a browser that has no window for it. Chromium and Firefox
// on X11 draw the whole browser into one window, so the page is measured on
// the picture of it instead: the portal's dark sidebar runs down the page's
// right edge from its top to its bottom, and the home icon sits in it.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/cximage.h"
#include "platform/desktop.h"

// A browser family on X11, by the class of its window (WM_CLASS).
bool IsWindowlessPageBrowser(const std::string& className);

// The page area in screen coordinates, measured on `picture` (the capture of
// the window whose outer rectangle is `window`) around the home icon's centre
// `homeIcon` (window coordinates): the sidebar's right edge is the page's,
// its top and bottom the page's, and the frame is as wide on the left and at
// the bottom as on the right. False when the picture is not of this window
// size, no sidebar is there, or the page does not fill the window that way
// (a picture from before the browser redrew the page at a new size).
// scale: device pixels per page pixel (the icon's box and the sidebar grow
// with it).
// On a desktop that tells no window's place (CurrentDesktop's
// WindowRectsKnown), the picture is of the whole screen and
// PageAreaOnScreen measures it.
bool PageAreaFromPicture(const CxImage* picture, const Rect& window, Point homeIcon, Rect* page,
                         double scale = 1.0);

// What a capture (as taken, device pixels) shows of the game or its portal,
// told in well under a millisecond: the portal's sidebar (a dark grey strip
// down the page) or the game's violet backdrop, at any scale and through a
// display's colours. 0 for a picture with neither, an ordinary page or
// program: the dear searches (the page's scale, the display's colours) are
// not made on it. Otherwise a coarse mark of what was seen and where, the
// same while the picture changes elsewhere.
std::uint32_t GameEvidence(const CxImage& taken);

// The page area on the picture of a whole screen (`screen` its rectangle),
// where the browser's window may end anywhere: the sidebar gives the page's
// right edge, top and bottom, and the page begins at the screen's left edge,
// where a browser keeps its window when the user cannot tell us its place.
bool PageAreaOnScreen(const CxImage* picture, const Rect& screen, Point homeIcon, Rect* page,
                      double scale = 1.0);
