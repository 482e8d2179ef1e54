#include "game/window_image.h"

namespace quarro {

bool ToImage(const Canvas& canvas, CxImage* out) {
  if (!out->Create(canvas.Width(), canvas.Height(), 24)) return false;
  for (int y = 0; y < canvas.Height(); ++y) {
    std::uint8_t* row = out->RowFromTop(y);
    for (int x = 0; x < canvas.Width(); ++x) {
      const Color c = canvas.Get(x, y);
      row[3 * x] = BlueOf(c);
      row[3 * x + 1] = GreenOf(c);
      row[3 * x + 2] = RedOf(c);
    }
  }
  return true;
}

bool RenderWindowImage(const Game& game, const View& view, CxImage* out) {
  return ToImage(RenderWindow(game, view), out);
}

bool CutTemplateImage(const TemplateCut& cut, CxImage* out) {
  View view;
  view.screen = cut.screen;
  view.variant = cut.variant;
  const Canvas window = RenderWindow(TemplateGame(), view);
  return ToImage(window.Crop(cut.centre.x - cut.width / 2, cut.centre.y - cut.height / 2,
                             cut.width, cut.height),
                 out);
}

}  // namespace quarro
