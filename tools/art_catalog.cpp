// The resource paths the generators draw: every picture and sound the game refers to.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/platform/platform_art.h"
#include "game/rewards/reward_art.h"
#include "game/scenes/ui_sprites.h"
#include "game/ui/sound_names.h"
#include "tools/art.h"
#if __has_include("game/scenes/ui_sprites.h")
#include "game/scenes/ui_sprites.h"
#define VX_HAVE_UI_SPRITES 1
#endif

namespace art {

namespace {

// Works on its own copy of the string. The cast to unsigned char matters because tolower is
// undefined for a negative char other than EOF.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A size for a path no header gives one for, by the words of its name.
Entry Guess(const std::string& path) {
  // With no slash in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
  // is taken as the name.
  const std::string n = Lower(path.substr(path.find_last_of('/') + 1));
  auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
  // The first matching line wins, so the order is part of the result: "UI/PanelBg" gets 1080 by
  // 1920 here and is not measured as a panel. "UI/TopBar" gets 1080 by 170, but "UI/ProgressBar"
  // names neither top nor bottom and falls through to 150 by 150.
  if (has("bg") || has("background") || has("outskirt")) return {path, 1080, 1920};
  if (has("road")) return {path, 1080, 240};
  if (has("bar") && (has("top") || has("bottom"))) return {path, 1080, 170};
  if (has("panel") || has("frame") || has("dialog") || has("board")) return {path, 900, 1100};
  if (has("btn") || has("button") || has("tab")) return {path, 360, 140};
  if (has("wheel")) return {path, 820, 820};
  if (has("claw")) return {path, 760, 1000};
  if (has("particle") || has("spark") || has("star")) return {path, 64, 64};
  return {path, 150, 150};
}

}  // namespace

// Reads the .h and .cpp files below root/game line by line and keeps each path at its first
// sighting, sized by Guess. An empty root gives an empty list, and so does a folder that cannot be
// opened, because the error code ends the loop without an exception.
std::vector<Entry> SourcePaths(const std::string& root) {
  std::vector<Entry> out;
  if (root.empty()) return out;
  namespace fs = std::filesystem;
  // The quotes belong to the pattern, so a literal counts only when the whole of it is a UI path.
  // "UI/Coin" matches, while "UI/Coin.png" does not, since the dot is outside the allowed set.
  const std::regex literal(R"re("(UI/[A-Za-z0-9_/]+)")re");
  std::set<std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(fs::path(root) / "game", ec);
       !ec && it != fs::end(it); it.increment(ec)) {
    const auto ext = it->path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      const auto comment = line.find("//");
      // Cuts the line at its first double slash, so that paths named in line comments are not
      // collected.
      if (comment != std::string::npos) line.resize(comment);
      for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
        const std::string path = (*m)[1];
        // A literal that ends in a slash is only the front part of a path put together at run
        // time, so it names no picture.
        if (path.back() != '/' && seen.insert(path).second) out.push_back(Guess(path));
      }
    }
  }
  return out;
}

std::vector<Entry> UiCatalog() {
  std::vector<Entry> out;
  for (const auto& s : game::platform_art::kSprites) out.push_back({s.path, s.width, s.height});
#ifdef VX_HAVE_UI_SPRITES
  for (const auto& s : game::ui_sprites::kSprites) out.push_back({s.path, s.width, s.height});
#endif
  for (const auto& s : game::reward_art::kSprites) out.push_back({s.path, s.width, s.height});
  for (const auto& s : game::ui_sprites::kSprites) out.push_back({s.path, s.width, s.height});
  // The shared look of the scenes: buttons, panels, icons, rewards, backgrounds.
  const std::vector<Entry> common = {
      {"UI/ButtonGreen", 360, 140},
      {"UI/ButtonYellow", 360, 140},
      {"UI/ButtonBlue", 360, 140},
      {"UI/ButtonRed", 360, 140},
      {"UI/ButtonGrey", 360, 140},
      {"UI/ButtonOrangeVideo", 360, 140},
      {"UI/CloseBtnRed", 110, 110},
      {"UI/Panel", 900, 1100},
      {"UI/PanelSmall", 860, 560},
      {"UI/ToastPanelDark", 700, 110},
      {"UI/WaitPanelDark", 360, 360},
      {"UI/Coin", 96, 96},
      {"UI/Gold", 110, 80},
      {"UI/IconCoin", 96, 96},
      {"UI/IconGold", 96, 96},
      {"UI/IconVideo", 96, 96},
      {"UI/IconShop", 150, 150},
      {"UI/IconWheel", 150, 150},
      {"UI/IconClaw", 150, 150},
      {"UI/IconTask", 150, 150},
      {"UI/IconSignIn", 150, 150},
      {"UI/IconSettings", 120, 120},
      {"UI/IconSpeed", 150, 150},
      {"UI/IconInvite", 150, 150},
      {"UI/IconWallet", 150, 150},
      {"UI/IconLock", 96, 96},
      {"UI/IconBin", 150, 150},
      {"UI/IconStar", 96, 96},
      {"UI/IconConversion", 150, 150},
      {"UI/IconPersonal", 150, 150},
      {"UI/GiftBox1", 180, 180},
      {"UI/GiftBox2", 180, 180},
      {"UI/LuckBox", 180, 180},
      {"UI/Wheel", 820, 820},
      {"UI/WheelPointer", 120, 160},
      {"UI/ClawMachine", 760, 1000},
      {"UI/Claw", 200, 300},
      {"UI/Hand", 160, 160},
      {"UI/ParkingSpace", 250, 190},
      {"UI/Road", 1080, 240},
      {"UI/CarShadow", 200, 50},
      {"UI/Particle", 48, 48},
      {"UI/Outskirts", 1080, 1920},
  };
  out.insert(out.end(), common.begin(), common.end());
  // The number at the end is more than a name: DrawUi reads it back to choose the hue and skyline
  // of that area.
  for (int i = 1; i <= 6; ++i) out.push_back({"UI/Areas/AreaBg" + std::to_string(i), 1080, 1920});
  return out;
}

std::vector<SoundEntry> SoundCatalog() {
  std::vector<SoundEntry> out;
  for (std::string_view name : game::sounds::kSoundNames) {
    // The second value is true for just two names, Bg and UpSpeed, and false for the other sounds.
    out.push_back(
        {game::sounds::Path(name), name == game::sounds::Bg || name == game::sounds::UpSpeed});
  }
  return out;
}

}  // namespace art
