// Cuts the reference templates out of the reference game's screens into
// res/bitmaps/<id>.bmp, byte for byte the same on every run.
//
//   resgen DIR          write the templates into DIR
//   resgen --check DIR  exit 1 unless DIR holds exactly what would be written
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/render.h"
#include "game/window_image.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: resgen [--check] DIR\n");
    return 2;
  }
  const std::string dir = argv[argc - 1];
  int bad = 0;
  for (const quarro::TemplateCut& cut : quarro::ReferenceTemplates()) {
    CxImage image;
    if (!quarro::CutTemplateImage(cut, &image)) {
      std::fprintf(stderr, "resgen: cannot cut %d\n", cut.id);
      return 1;
    }
    const std::vector<std::uint8_t> bytes = image.EncodeBmp();
    const std::string path = dir + "/" + std::to_string(cut.id) + ".bmp";
    if (check) {
      if (ReadFile(path) != bytes) {
        std::fprintf(stderr, "resgen: %s differs from the game's screens\n", path.c_str());
        ++bad;
      }
      continue;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "resgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return bad ? 1 : 0;
}
