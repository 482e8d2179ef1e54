// The skinned main window's building blocks: the dialog that paints one skin
// picture with its status texts, the four-state picture button, the bitmap
// drawn with white as the see-through colour, and the off-screen paint.
#pragma once

#include <array>
#include <string>

#include "imaging/cximage.h"
#include "platform/desktop.h"
#include "ui/main_layout.h"
#include "ui/skin_layout.h"
#include "ui/win32/dialog.h"

namespace ui {

// A device-dependent bitmap of a picture; null for no picture. The caller
// owns it.
HBITMAP CreateBitmapFromImage(const CxImage* image);
// The same for the program's bitmap resource id.
HBITMAP LoadProgramBitmap(int id);
// Copies a whole picture to dc at (x, y).
void DrawImage(HDC dc, const CxImage& image, int x, int y);

class CTransBmp {
 public:
  CTransBmp() = default;
  explicit CTransBmp(HBITMAP bitmap) : bitmap_(bitmap) {}
  ~CTransBmp() { Reset(); }
  CTransBmp(const CTransBmp&) = delete;
  CTransBmp& operator=(const CTransBmp&) = delete;

  void Reset(HBITMAP bitmap = nullptr);
  HBITMAP Handle() const { return bitmap_; }
  SIZE Size() const;
  // A monochrome bitmap of the same size: 1 where the bitmap is white.
  HBITMAP CreateMask() const;
  // Draws the whole bitmap at (x, y); white pixels leave dc as it was.
  void DrawTransparent(HDC dc, int x, int y) const;

 private:
  HBITMAP bitmap_ = nullptr;
};

// Paints a window off-screen and copies the result in one block when it
// goes, so a control that paints in layers never flickers.
class CBufferDC {
 public:
  explicit CBufferDC(HWND window);
  ~CBufferDC();
  CBufferDC(const CBufferDC&) = delete;
  CBufferDC& operator=(const CBufferDC&) = delete;

  // Where to draw; null when painting gave no device context.
  HDC Dc() const { return memory_; }
  const RECT& ClientRect() const { return client_; }
  // Restores a saved state and keeps drawing off-screen.
  bool RestoreDC(int saved);

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC screen_ = nullptr;
  RECT client_{};
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ replaced_ = nullptr;
};

class CBitmapBtn : public SubclassedControl {
 public:
  CBitmapBtn() = default;
  ~CBitmapBtn() override;

  // Loads the four looks: normal, hover, pressed, disabled.
  void SetButtonBitmaps(int normal, int hover, int pressed, int disabled);
  void SetButtonBitmaps(const ButtonLook& look) {
    SetButtonBitmaps(look.normal, look.hover, look.pressed, look.disabled);
  }
  // The parent's owner-draw request for this button.
  void DrawItem(const DRAWITEMSTRUCT& item);
  bool Hover() const { return hover_ != 0; }
  const ButtonLook& Look() const { return look_; }

 protected:
  void OnAttached() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void OnMouseMove();
  void FreeBitmaps();

  int hover_ = 0;
  std::array<HBITMAP, 4> bitmaps_{};
  ButtonLook look_{};
  HCURSOR cursor_ = nullptr;
};

class CSkinDialog : public Dialog {
 public:
  CSkinDialog(int templateId, int skinId);
  ~CSkinDialog() override;

  // pane 0..4; false and no change for any other.
  bool SetStatusText(unsigned pane, const std::string& text, bool redraw = true);
  const std::string& StatusText(unsigned pane) const;
  const std::array<Rect, kStatusPaneCount>& StatusRects() const { return statusRects_; }

  virtual void ShowPlaying(bool playing);
  virtual void ShowExpanded(bool expanded);

  bool Expanded() const { return expanded_ != 0; }
  CBitmapBtn& Button(int id);

 protected:
  BOOL OnInitDialog() override;
  bool OnPaint() override;
  void OnSize(UINT type, int width, int height) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
  // Fits the status panes to the client area as it is now.
  void PlaceStatusPanes();
  // When the expanded client area is larger than the skin, the panes stay on
  // the skin's status boxes (from now on, collapsed too) and the skin's last
  // row and column fill the rest.
  void KeepStatusPanesOnSkin();

  // In the order they are bound: AutoPlay, Play Hint, Show Hint, Collapse.
  CBitmapBtn autoPlay_, playHint_, showHint_, collapse_;
  HFONT statusFont_ = nullptr;
  std::array<std::string, kStatusPaneCount> statusTexts_;
  std::array<Rect, kStatusPaneCount> statusRects_{};
  CTransBmp skin_;
  RECT client_{};
  int expanded_ = 0;
  int collapsedOffset_ = 0;
  // Client pixels right of and below the skin, which the panes leave alone.
  SIZE beyondSkin_{};
};

}  // namespace ui
