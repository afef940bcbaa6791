// Every sound resource the game plays, by its resource path "Sounds/<Name>". The music
// manager plays them by these constants, and the desktop build's sound generator makes one
// clip for each entry of kSoundNames, so a name added here is never missing at run time.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace game::sounds {

inline constexpr std::string_view kPrefix = "Sounds/";

inline constexpr std::string_view Click = "Click";
inline constexpr std::string_view BuyCar = "BuyCar";
inline constexpr std::string_view GetReward = "GetReward";
inline constexpr std::string_view GetRewardLuckBox = "GetRewardLuckBox";
inline constexpr std::string_view LuckDrawTurning = "LuckDrawTurning";
inline constexpr std::string_view MerageNewCar = "MerageNewCar";
inline constexpr std::string_view Merage = "Merage";
inline constexpr std::string_view OfflineRevenue = "OfflineRevenue";
inline constexpr std::string_view Rain = "Rain";
inline constexpr std::string_view Delete = "Delete";
inline constexpr std::string_view EarnCoin = "EarnCoin";
inline constexpr std::string_view ReceiveCoins_Golds = "ReceiveCoins_Golds";
inline constexpr std::string_view LuckBoxInsCarAni = "LuckBoxInsCarAni";
inline constexpr std::string_view AllCarUpLevel = "AllCarUpLevel";
inline constexpr std::string_view OpenBox = "OpenBox";
inline constexpr std::string_view InsGiftBox = "InsGiftBox";
// Background music.
inline constexpr std::string_view Bg = "Bg";
inline constexpr std::string_view UpSpeed = "UpSpeed";

inline constexpr std::array<std::string_view, 18> kSoundNames = {
    Click,
    BuyCar,
    GetReward,
    GetRewardLuckBox,
    LuckDrawTurning,
    MerageNewCar,
    Merage,
    OfflineRevenue,
    Rain,
    Delete,
    EarnCoin,
    ReceiveCoins_Golds,
    LuckBoxInsCarAni,
    AllCarUpLevel,
    OpenBox,
    InsGiftBox,
    Bg,
    UpSpeed,
};

// The resource path of a sound name: "Sounds/" + name.
inline std::string Path(std::string_view name) {
  std::string path(kPrefix);
  path += name;
  return path;
}

}  // namespace game::sounds
