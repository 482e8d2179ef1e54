// libFuzzer target for the settings file reader and writer. Besides not
// crashing, every input must come back byte for byte when nothing is set,
// and after a save the nine keys must read back as saved while other keys
// keep their values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/ini_file.h"

namespace {

struct Key {
  const char* section;
  const char* key;
};

const Key kNine[] = {
    {"SPEED", "ThinkSpeed:"},    {"GENERAL", "AlwaysHint:"},        {"GENERAL", "MinimizeToTray:"},
    {"GENERAL", "AlwaysOnTop:"}, {"AUTO-PLAY", "AlwaysPlayAgain:"}, {"AUTO-PLAY", "PlayTime:"},
    {"AUTO-PLAY", "highscore:"}, {"SOUND", "PlaySoundOnStart2:"},   {"SOUND", "SoundFile:"},
};
const Key kOthers[] = {{"S", "k"}, {"SPEED", "k"}, {"sound", "x"}, {"GENERAL", "ThinkSpeed:"}};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  ini::Document doc = ini::Document::Parse(input);
  if (doc.Supported()) Check(doc.Text() == input);

  std::string others[std::size(kOthers)];
  for (std::size_t i = 0; i < std::size(kOthers); ++i) {
    others[i] = doc.GetString(kOthers[i].section, kOthers[i].key, "<none>");
    (void)doc.GetInt(kOthers[i].section, kOthers[i].key, 77);
  }
  for (const Key& k : kNine) (void)doc.GetInt(k.section, k.key, 3);

  // The value of each key is taken from the input too, when it is writable.
  for (std::size_t i = 0; i < std::size(kNine); ++i) {
    const std::string value = "v" + std::to_string(i) + input.substr(0, i * 3);
    const bool set = doc.Set(kNine[i].section, kNine[i].key, value);
    const bool writable = doc.Supported() &&
                          value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
                          (!doc.Utf16() || ini::IsUtf8(value));
    Check(set == writable);
  }
  const ini::Document reread = ini::Document::Parse(doc.Text());
  for (std::size_t i = 0; i < std::size(kNine); ++i) {
    const std::string value = "v" + std::to_string(i) + input.substr(0, i * 3);
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) continue;
    if (!doc.Supported() || (doc.Utf16() && !ini::IsUtf8(value))) continue;
    // Stored as written, less the trailing blanks every reader trims.
    std::string expected = value;
    while (!expected.empty() &&
           std::string_view(" \t\v\f\x1a").find(expected.back()) != std::string_view::npos) {
      expected.pop_back();
    }
    Check(reread.Find(kNine[i].section, kNine[i].key) == expected);
  }
  for (std::size_t i = 0; i < std::size(kOthers); ++i) {
    Check(reread.GetString(kOthers[i].section, kOthers[i].key, "<none>") == others[i]);
  }
  return 0;
}
