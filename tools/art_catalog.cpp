// The resource paths the generators draw: every picture and sound the game refers to.
#include <string>
#include <string_view>
#include <vector>

#include "game/platform/platform_art.h"
#include "game/rewards/reward_art.h"
#include "game/scenes/ui_sprites.h"
#include "game/ui/sound_names.h"
#include "tools/art.h"

namespace art {

std::vector<Entry> UiCatalog() {
  std::vector<Entry> out;
  for (const auto& s : game::platform_art::kSprites) out.push_back({s.path, s.width, s.height});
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
  for (int i = 1; i <= 6; ++i) out.push_back({"UI/Areas/AreaBg" + std::to_string(i), 1080, 1920});
  return out;
}

std::vector<SoundEntry> SoundCatalog() {
  std::vector<SoundEntry> out;
  for (std::string_view name : game::sounds::kSoundNames) {
    out.push_back(
        {game::sounds::Path(name), name == game::sounds::Bg || name == game::sounds::UpSpeed});
  }
  return out;
}

}  // namespace art
