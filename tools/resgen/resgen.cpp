// Writes the program's pictures into the resource folder, byte for byte the
// same on every run:
//   bitmaps/<id>.bmp  the reference templates, cut from the reference game's
//                     screens, and the program's own artwork;
//   icons/<id>.ico    the program's icons.
//
//   resgen RESDIR          write them
//   resgen --check RESDIR  exit 1 unless RESDIR holds exactly what would be written
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/render.h"
#include "game/window_image.h"
#include "tools/resgen/artwork.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Output {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Bmp(const quarro::Canvas& picture) {
  CxImage image;
  return quarro::ToImage(picture, &image) ? image.EncodeBmp() : std::vector<std::uint8_t>{};
}

std::vector<Output> Everything(const std::string& dir) {
  std::vector<Output> out;
  for (const quarro::TemplateCut& cut : quarro::ReferenceTemplates()) {
    CxImage image;
    if (quarro::CutTemplateImage(cut, &image)) {
      out.push_back({dir + "/bitmaps/" + std::to_string(cut.id) + ".bmp", image.EncodeBmp()});
    }
  }
  for (const ArtBitmap& art : ProgramArtwork()) {
    out.push_back({dir + "/bitmaps/" + std::to_string(art.id) + ".bmp", Bmp(art.picture)});
  }
  for (const ArtIcon& icon : ProgramIcons()) {
    out.push_back({dir + "/icons/" + std::to_string(icon.id) + ".ico", EncodeIco(icon)});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: resgen [--check] RESDIR\n");
    return 2;
  }
  int bad = 0;
  for (const Output& o : Everything(argv[argc - 1])) {
    if (o.bytes.empty()) {
      std::fprintf(stderr, "resgen: cannot make %s\n", o.path.c_str());
      return 1;
    }
    if (check) {
      if (ReadFile(o.path) != o.bytes) {
        std::fprintf(stderr, "resgen: %s is not what resgen makes today\n", o.path.c_str());
        ++bad;
      }
      continue;
    }
    std::ofstream file(o.path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(o.bytes.data()), std::streamsize(o.bytes.size()));
    if (!file) {
      std::fprintf(stderr, "resgen: cannot write %s\n", o.path.c_str());
      return 1;
    }
  }
  return bad ? 1 : 0;
}
