/*
 * Paints a skinned dialog and its picture buttons with GDI. Packed DIB images become HBITMAPs,
 * which CTransBmp and CBitmapBtn own and delete. CSkinDialog copies its skin to the client area,
 * draws the status texts over it and hands WM_DRAWITEM to the button whose window matches, which
 * picks a picture from its look, hover flag and item state. Hover is tracked through mouse
 * capture, so the mouse, capture and focus handlers share hover_. CBufferDC wraps one BeginPaint
 * and EndPaint pair around off-screen drawing.
 */
#include "ui/win32/skin_controls.h"

#include <algorithm>

#include <windowsx.h>

#include "imaging/analysis.h"

namespace ui {

HBITMAP CreateBitmapFromImage(const CxImage* image) {
  if (image == nullptr || !image->IsValid()) return nullptr;
  const HDC screen = GetDC(nullptr);
  // The image is a packed DIB: header, colour table, rows.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(image->Block());
  // The rows are converted to the screen's format here, so the bitmap holds its own pixels and the
  // image may go away afterwards.
  const HBITMAP bitmap =
      CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, image->PixelRows(), info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

HBITMAP LoadProgramBitmap(int id) {
  const Bitmap picture = LoadBitmapResource(id);
  return CreateBitmapFromImage(picture.get());
}

void DrawImage(HDC dc, const CxImage& image, int x, int y) {
  if (!image.IsValid()) return;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(image.Block());
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(image.Width()), static_cast<DWORD>(image.Height()),
                    0, 0, 0, static_cast<UINT>(image.Height()), image.PixelRows(), info,
                    DIB_RGB_COLORS);
}

// --- CTransBmp ---

void CTransBmp::Reset(HBITMAP bitmap) {
  // Passing the handle already held keeps it alive instead of deleting the bitmap that is about to
  // be stored.
  if (bitmap_ != nullptr && bitmap_ != bitmap) DeleteObject(bitmap_);
  bitmap_ = bitmap;
}

SIZE CTransBmp::Size() const {
  BITMAP info{};
  if (bitmap_ == nullptr || GetObjectA(bitmap_, sizeof(info), &info) == 0) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

// The caller must delete the returned mask. An empty or unreadable bitmap has size 0 by 0 and
// gives null.
HBITMAP CTransBmp::CreateMask() const {
  const SIZE size = Size();
  if (size.cx == 0 || size.cy == 0) return nullptr;
  const HDC source = CreateCompatibleDC(nullptr);
  const HDC target = CreateCompatibleDC(nullptr);
  const HBITMAP mask = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  const HGDIOBJ oldSource = SelectObject(source, bitmap_);
  const HGDIOBJ oldTarget = SelectObject(target, mask);
  // Colour to monochrome: the source's background colour becomes 1.
  SetBkColor(source, RGB(255, 255, 255));
  BitBlt(target, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
  // A bitmap can be selected into only one device context at a time, so both are taken out before
  // the handles are used elsewhere.
  SelectObject(target, oldTarget);
  SelectObject(source, oldSource);
  DeleteDC(target);
  DeleteDC(source);
  return mask;
}

// Works by XOR, AND, XOR on a copy of the destination. Where the picture is white the mask is
// white: destination 0x50 becomes 0xAF, stays 0xAF, and the second XOR with 0xFF brings back 0x50.
// Elsewhere the mask is black: with picture 0x30, 0x50 becomes 0x60, then 0, then 0x30, the
// picture's own value.
void CTransBmp::DrawTransparent(HDC dc, int x, int y) const {
  const SIZE size = Size();
  if (dc == nullptr || size.cx == 0 || size.cy == 0) return;
  const HBITMAP mask = CreateMask();
  const HDC image = CreateCompatibleDC(dc);
  const HDC maskDc = CreateCompatibleDC(dc);
  const HDC temp = CreateCompatibleDC(dc);
  const HBITMAP tempBitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
  const HGDIOBJ oldImage = SelectObject(image, bitmap_);
  const HGDIOBJ oldMask = SelectObject(maskDc, mask);
  const HGDIOBJ oldTemp = SelectObject(temp, tempBitmap);
  // The steps run on this copy, so the inverted colours in between never show on dc.
  BitBlt(temp, 0, 0, size.cx, size.cy, dc, x, y, SRCCOPY);
  // Monochrome to colour: 1 becomes the background colour, 0 the text colour.
  SetBkColor(temp, RGB(255, 255, 255));
  SetTextColor(temp, RGB(0, 0, 0));
  BitBlt(temp, 0, 0, size.cx, size.cy, image, 0, 0, SRCINVERT);
  BitBlt(temp, 0, 0, size.cx, size.cy, maskDc, 0, 0, SRCAND);
  BitBlt(temp, 0, 0, size.cx, size.cy, image, 0, 0, SRCINVERT);
  BitBlt(dc, x, y, size.cx, size.cy, temp, 0, 0, SRCCOPY);
  SelectObject(temp, oldTemp);
  SelectObject(maskDc, oldMask);
  SelectObject(image, oldImage);
  DeleteObject(tempBitmap);
  DeleteDC(temp);
  DeleteDC(maskDc);
  DeleteDC(image);
  DeleteObject(mask);
}

// --- CBufferDC ---

CBufferDC::CBufferDC(HWND window) : window_(window) {
  screen_ = BeginPaint(window, &paint_);
  if (screen_ == nullptr) return;
  GetClientRect(window, &client_);
  memory_ = CreateCompatibleDC(screen_);
  bitmap_ =
      CreateCompatibleBitmap(screen_, client_.right - client_.left, client_.bottom - client_.top);
  if (memory_ == nullptr || bitmap_ == nullptr) {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (memory_ != nullptr) DeleteDC(memory_);
    memory_ = nullptr;
    bitmap_ = nullptr;
    return;
  }
  replaced_ = SelectObject(memory_, bitmap_);
  SetWindowOrgEx(memory_, client_.left, client_.top, nullptr);
}

CBufferDC::~CBufferDC() {
  if (memory_ != nullptr) {
    // Both rectangles are in logical coordinates, so drawing code that moves the origin of Dc()
    // must put it back before this object goes.
    BitBlt(screen_, client_.left, client_.top, client_.right - client_.left,
           client_.bottom - client_.top, memory_, client_.left, client_.top, SRCCOPY);
    // GDI does not delete a bitmap that is still selected, so the first one goes back in before
    // DeleteObject.
    SelectObject(memory_, replaced_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
  }
  EndPaint(window_, &paint_);
}

bool CBufferDC::RestoreDC(int saved) {
  if (memory_ == nullptr) return false;
  const bool ok = ::RestoreDC(memory_, saved) != 0;
  // A restored state may have put another bitmap in; drawing stays ours.
  if (GetCurrentObject(memory_, OBJ_BITMAP) != bitmap_) SelectObject(memory_, bitmap_);
  return ok;
}

// --- CBitmapBtn ---

CBitmapBtn::~CBitmapBtn() {
  FreeBitmaps();
  if (cursor_ != nullptr) DestroyCursor(cursor_);
}

void CBitmapBtn::FreeBitmaps() {
  for (HBITMAP& b : bitmaps_) {
    if (b != nullptr) DeleteObject(b);
    b = nullptr;
  }
}

// The order of bitmaps_ must match the order DrawItem searches. Each slot loads its own bitmap
// even when ids repeat, so FreeBitmaps never deletes a handle twice.
void CBitmapBtn::SetButtonBitmaps(int normal, int hover, int pressed, int disabled) {
  FreeBitmaps();
  look_ = ButtonLook{normal, hover, pressed, disabled};
  bitmaps_ = {LoadProgramBitmap(normal), LoadProgramBitmap(hover), LoadProgramBitmap(pressed),
              LoadProgramBitmap(disabled)};
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at once
  // and that handler acts only while hover_ is set.
  hover_ = 0;
  if (Handle() != nullptr && GetCapture() == Handle()) ReleaseCapture();
}

void CBitmapBtn::OnAttached() {
  const HWND hwnd = Handle();
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) hover_ = 1;
  // Button types are numbers in the low four bits, not separate flags, so the old type must be
  // cleared first: 7 | 0xB would give 0xF instead of BS_OWNERDRAW, 0xB. Without WS_TABSTOP the Tab
  // key passes the button by.
  style = (style & ~static_cast<LONG_PTR>(BS_TYPEMASK | WS_TABSTOP)) | BS_OWNERDRAW;
  SetWindowLongPtrW(hwnd, GWL_STYLE, style);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (cursor_ == nullptr) {
    // The hand of the old help viewer where the system still has it.
    char windows[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too short, so only a
    // length below MAX_PATH means a complete path.
    if (n > 0 && n < MAX_PATH) {
      const std::string path = std::string(windows) + "\\winhlp32.exe";
      const HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      if (module != nullptr) {
        const HCURSOR hand = LoadCursorA(module, MAKEINTRESOURCEA(106));
        // The loaded cursor belongs to the module freed next. The copy outlives it and is ours to
        // destroy.
        if (hand != nullptr) cursor_ = CopyIcon(hand);
        FreeLibrary(module);
      }
    }
    if (cursor_ == nullptr) {
      // The system's hand is shared and must not be destroyed, so the destructor gets a copy here
      // too.
      const HCURSOR hand = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
      if (hand != nullptr) cursor_ = CopyIcon(hand);
    }
  }
}

void CBitmapBtn::DrawItem(const DRAWITEMSTRUCT& item) {
  const int image = ButtonImageFor(look_, (item.itemState & ODS_SELECTED) != 0, hover_ != 0,
                                   (item.itemState & ODS_DISABLED) != 0);
  // The bitmaps are loaded in the look's order: normal, hover, pressed, disabled.
  const std::array<int, 4> order{look_.normal, look_.hover, look_.pressed, look_.disabled};
  const auto at = std::find(order.begin(), order.end(), image);
  // If no id matches, the index is 4 and 4 % 4 = 0 falls back to the normal picture. With repeated
  // ids the first slot is found, which holds the same picture.
  const HBITMAP picture = bitmaps_[static_cast<std::size_t>(at - order.begin()) % order.size()];
  if (picture == nullptr) return;
  const HDC memory = CreateCompatibleDC(item.hDC);
  const HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(item.hDC, 0, 0, item.rcItem.right - item.rcItem.left, item.rcItem.bottom - item.rcItem.top,
         memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The first move over the button takes the capture, so later moves arrive even when the pointer is
// outside; that is how leaving is noticed.
void CBitmapBtn::OnMouseMove() {
  const HWND hwnd = Handle();
  const bool leftDown = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
  // A pointer dragged in with the left button already down does not light the button up.
  if (leftDown && hover_ == 0) return;
  if (GetCapture() != hwnd) {
    if (GetActiveWindow() != nullptr && GetParent(hwnd) != nullptr) {
      hover_ = 1;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    return;
  }
  POINT p{};
  GetCursorPos(&p);
  // With the capture held, getting this message does not prove the pointer is over the button, so
  // the window under it is looked up.
  const HWND under = WindowFromPoint(p);
  if (under == nullptr || under == hwnd) return;
  if (hover_ != 0) {
    hover_ = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // While the left button is down the capture stays, since the button control needs it to see the
  // release that ends the click.
  if (!leftDown) ReleaseCapture();
}

LRESULT CBitmapBtn::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEMOVE: {
      const LRESULT r = Default(msg, wp, lp);
      OnMouseMove();
      return r;
    }
    case WM_CAPTURECHANGED:
      // Our own button taking the capture for a click is no loss of it.
      if (hover_ != 0 && reinterpret_cast<HWND>(lp) != Handle()) {
        if (GetCapture() == Handle()) ReleaseCapture();
        InvalidateRect(Handle(), nullptr, TRUE);
      }
      return Default(msg, wp, lp);
    case WM_KILLFOCUS: {
      const LRESULT r = Default(msg, wp, lp);
      hover_ = 0;
      InvalidateRect(Handle(), nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_SETCURSOR:
      if (cursor_ != nullptr) {
        SetCursor(cursor_);
        // TRUE ends the processing of WM_SETCURSOR, so the class cursor does not replace the hand.
        return TRUE;
      }
      return Default(msg, wp, lp);
    default:
      return Default(msg, wp, lp);
  }
}

// --- CSkinDialog ---

CSkinDialog::CSkinDialog(int templateId, int skinId) : Dialog(templateId) {
  skin_.Reset(LoadProgramBitmap(skinId));
}

// The font exists only once OnPaint has run; the skin and the button bitmaps are freed by their
// own members.
CSkinDialog::~CSkinDialog() {
  if (statusFont_ != nullptr) DeleteObject(statusFont_);
}

// Any id that is not one of the three named gives the collapse button, so a wrong id is not
// reported.
CBitmapBtn& CSkinDialog::Button(int id) {
  switch (id) {
    case kIdAutoPlay:
      return autoPlay_;
    case kIdPlayHint:
      return playHint_;
    case kIdShowHint:
      return showHint_;
    default:
      return collapse_;
  }
}

BOOL CSkinDialog::OnInitDialog() {
  expanded_ = 1;
  // The size the dialog is created at never reaches OnSize (its procedure
  // is not ours yet), and no later WM_SIZE comes when the template's size in
  // dialog units already is the skin's size in pixels, as with Tahoma.
  PlaceStatusPanes();
  autoPlay_.Attach(Handle(), kIdAutoPlay);
  playHint_.Attach(Handle(), kIdPlayHint);
  showHint_.Attach(Handle(), kIdShowHint);
  collapse_.Attach(Handle(), kIdCollapse);
  autoPlay_.SetButtonBitmaps(kAutoPlayLook);
  playHint_.SetButtonBitmaps(kPlayHintLook);
  showHint_.SetButtonBitmaps(kShowHintLook);
  collapse_.SetButtonBitmaps(kCollapseLook);
  return TRUE;
}

bool CSkinDialog::SetStatusText(unsigned pane, const std::string& text, bool redraw) {
  // pane is unsigned, so a negative argument such as -1 turns into a huge number and is refused
  // here as well.
  if (pane >= kStatusPaneCount) return false;
  statusTexts_[pane] = text;
  if (redraw && Handle() != nullptr) {
    const Rect& r = statusRects_[pane];
    const RECT area{r.left, r.top, r.right, r.bottom};
    InvalidateRect(Handle(), &area, TRUE);
  }
  return true;
}

const std::string& CSkinDialog::StatusText(unsigned pane) const {
  // A static string, because the returned reference must stay valid after the call.
  static const std::string kNone;
  return pane < kStatusPaneCount ? statusTexts_[pane] : kNone;
}

void CSkinDialog::ShowPlaying(bool playing) {
  if (playing) {
    autoPlay_.SetButtonBitmaps(kStopLook);
  } else {
    autoPlay_.SetButtonBitmaps(kAutoPlayLook);
  }
  EnableWindow(showHint_.Handle(), ShowHintEnabled(expanded_ != 0, playing));
  EnableWindow(playHint_.Handle(), PlayHintEnabled(playing));
  // UpdateWindow paints only what is already invalid; the full repaint asked for next comes with a
  // later WM_PAINT.
  UpdateWindow(Handle());
  InvalidateRect(Handle(), nullptr, TRUE);
}

// Changes only the button's look and asks for a repaint; expanded_ is left as it is. The picture
// offers the opposite action, so an expanded window shows the collapse look.
void CSkinDialog::ShowExpanded(bool expanded) {
  collapse_.SetButtonBitmaps(expanded ? kCollapseLook : kExpandLook);
  UpdateWindow(Handle());
  InvalidateRect(Handle(), nullptr, TRUE);
}

bool CSkinDialog::OnPaint() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(Handle(), &ps);
  if (dc == nullptr) return true;
  const HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(memory, skin_.Handle());
  const int top = SkinTopRow(expanded_ != 0, collapsedOffset_);
  BitBlt(dc, 0, 0, client_.right - client_.left, client_.bottom - client_.top, memory, 0, top,
         SRCCOPY);
  // Beyond the skin (a high-DPI window whose frame is thinner than the one
  // its size allows for) the skin's last column and row carry on.
  const SIZE skin = skin_.Size();
  // The client row where the skin runs out. With a skin 300 high and top 100 it is 200, so a
  // client 210 high has 10 rows left, filled below from skin row 299.
  const int skinBottom = skin.cy - top;
  const int width = std::min<int>(client_.right, skin.cx);
  const int height = std::min<int>(client_.bottom, skinBottom);
  if (client_.right > skin.cx && height > 0) {
    StretchBlt(dc, skin.cx, 0, client_.right - skin.cx, height, memory, skin.cx - 1, top, 1, height,
               SRCCOPY);
  }
  if (client_.bottom > skinBottom && skinBottom > 0) {
    StretchBlt(dc, 0, skinBottom, width, client_.bottom - skinBottom, memory, 0, skin.cy - 1, width,
               1, SRCCOPY);
    // The corner beyond both edges is filled from the skin's single bottom right pixel.
    if (client_.right > skin.cx) {
      StretchBlt(dc, skin.cx, skinBottom, client_.right - skin.cx, client_.bottom - skinBottom,
                 memory, skin.cx - 1, skin.cy - 1, 1, 1, SRCCOPY);
    }
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  if (statusFont_ == nullptr) {
    statusFont_ = CreateFontA(kStatusFontHeight, 0, 0, 0, kStatusFontWeight, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kStatusFontFace);
  }
  const HGDIOBJ oldFont = SelectObject(dc, statusFont_);
  // Keeps the skin visible behind the letters.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (int i = 0; i < kStatusPaneCount; ++i) {
    const Rect& r = statusRects_[static_cast<std::size_t>(i)];
    RECT area{r.left, r.top, r.right, r.bottom};
    const std::string& text = statusTexts_[static_cast<std::size_t>(i)];
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_SINGLELINE | DT_LEFT | DT_TOP);
  }
  SelectObject(dc, oldFont);
  EndPaint(Handle(), &ps);
  return true;
}

void CSkinDialog::OnSize(UINT /*type*/, int /*width*/, int height) {
  // A minimised window reports height 0; the panes then keep their last rectangles.
  if (height <= 0) return;
  PlaceStatusPanes();
}

void CSkinDialog::PlaceStatusPanes() {
  GetClientRect(Handle(), &client_);
  // The surplus is taken off first: a client 620 wide with 20 beyond the skin is laid out as 600.
  statusRects_ = StatusPaneRects(client_.right - beyondSkin_.cx, client_.bottom - beyondSkin_.cy);
}

// Call it while the window is expanded: the surplus is measured against the whole skin height, so
// a collapsed client would give 0 below. A 410 by 300 client over a 400 by 300 skin stores 10 and
// 0.
void CSkinDialog::KeepStatusPanesOnSkin() {
  RECT client{};
  GetClientRect(Handle(), &client);
  const SIZE skin = skin_.Size();
  beyondSkin_ = {std::max<LONG>(0, client.right - skin.cx),
                 std::max<LONG>(0, client.bottom - skin.cy)};
  PlaceStatusPanes();
  InvalidateRect(Handle(), nullptr, TRUE);
}

bool CSkinDialog::OnMessage(UINT msg, WPARAM /*wp*/, LPARAM lp, LRESULT* result) {
  if (msg == WM_ERASEBKGND) {
    // The skin covers everything.
    *result = 0;
    return true;
  }
  if (msg == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    for (CBitmapBtn* b : {&autoPlay_, &playHint_, &showHint_, &collapse_}) {
      if (b->Handle() == item->hwndItem) {
        b->DrawItem(*item);
        *result = TRUE;
        return true;
      }
    }
  }
  // Owner-draw requests from other controls end up here too and count as not handled.
  return false;
}

}  // namespace ui
