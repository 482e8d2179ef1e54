#include "game/game_args.h"

#include <charconv>

namespace quarro {

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T* out) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  *out = value;
  return true;
}

// "A<sep>B" with two whole numbers.
bool ParsePair(const std::string& text, char sep, int* a, int* b) {
  const std::size_t at = text.find(sep);
  return at != std::string::npos && ParseNumber(text.substr(0, at), a) &&
         ParseNumber(text.substr(at + 1), b);
}

}  // namespace

std::string GameUsage() {
  return "usage: quarro-game [--seed N] [--zoom PERCENT] [--page WxH] [--pos X,Y] [--log FILE]\n"
         "                   [--short] [--screen " +
         ScreenNames() +
         "]\n"
         "                   [--browser chrome|firefox|ie] [--default-zoom PERCENT]\n"
         "                   [--profile FILE] [--anim none|normal|slow]\n"
         "                   [--arrivals reference|outer]\n";
}

bool ParseGameArgs(const std::vector<std::string>& args, GameArgs* out, std::string* error) {
  GameArgs a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--short") {
      a.shortGames = true;
      continue;
    }
    const bool takesValue = name == "--seed" || name == "--zoom" || name == "--page" ||
                            name == "--pos" || name == "--log" || name == "--screen" ||
                            name == "--browser" || name == "--default-zoom" ||
                            name == "--profile" || name == "--anim" || name == "--arrivals";
    if (!takesValue) {
      *error = "unknown argument '" + name + "'";
      return false;
    }
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    bool ok = true;
    if (name == "--seed") {
      ok = ParseNumber(value, &a.seed);
    } else if (name == "--zoom") {
      ok = ParseNumber(value, &a.zoomPercent) && a.zoomPercent >= 25 && a.zoomPercent <= 300;
      a.zoomGiven = true;
    } else if (name == "--default-zoom") {
      ok = ParseNumber(value, &a.defaultZoom) && a.defaultZoom >= 25 && a.defaultZoom <= 500;
    } else if (name == "--profile") {
      ok = !value.empty();
      a.profilePath = value;
    } else if (name == "--page") {
      ok = ParsePair(value, 'x', &a.page.width, &a.page.height) && a.page.width >= 200 &&
           a.page.height >= 150 && a.page.width <= 8000 && a.page.height <= 8000;
    } else if (name == "--pos") {
      ok = ParsePair(value, ',', &a.position.x, &a.position.y) && a.position.x > -30000 &&
           a.position.x < 30000 && a.position.y > -30000 && a.position.y < 30000;
    } else if (name == "--log") {
      ok = !value.empty();
      a.logPath = value;
    } else if (name == "--anim") {
      ok = ParseAnimSpeed(value, &a.anim);
    } else if (name == "--arrivals") {
      ok = ParseArrivalRule(value, &a.arrivals);
    } else if (name == "--browser") {
      ok = ParseBrowserFamily(value, &a.browser);
    } else {
      ok = ParseScreen(value, &a.screen);
    }
    if (!ok) {
      *error = "bad value '" + value + "' for " + name;
      return false;
    }
  }
  *out = a;
  return true;
}

}  // namespace quarro
