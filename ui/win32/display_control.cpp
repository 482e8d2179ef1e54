/*
 * Shows what MimboDisplay paints in a subclassed control: the display's invalidate handler marks
 * the window for repainting, and the WM_PAINT that follows asks for a picture of the client size
 * and draws it through a buffer.
 */
#include "ui/win32/display_control.h"

#include "ui/win32/skin_controls.h"

namespace ui {

// The handler captures this, while the display is only borrowed and may live on.
DisplayControl::~DisplayControl() { display_.SetInvalidateHandler(nullptr); }

void DisplayControl::OnAttached() {
  display_.SetInvalidateHandler([this] {
    if (Handle() != nullptr) InvalidateRect(Handle(), nullptr, FALSE);
  });
}

LRESULT DisplayControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // The picture covers the whole control.
      return 0;
    case WM_PAINT: {
      CBufferDC buffer(Handle());
      if (buffer.Dc() == nullptr) return 0;
      const RECT& client = buffer.ClientRect();
      const auto picture = display_.Paint(client.right - client.left, client.bottom - client.top);
      if (picture) DrawImage(buffer.Dc(), *picture, client.left, client.top);
      return 0;
    }
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace ui
