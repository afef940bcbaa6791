// Kinds shared by the advert layer: the network of a rewarded video and the kinds of advert
// the click guard counts (their names are the keys of the stored settings).
#pragma once

#include <string>

namespace game {

enum class AdsType { Google = 0, Facebook = 1, Ironsrc = 2, Arcade = 3, Other = 4 };

enum class TimeLimit {
  None = 0,
  Admob_Inter = 1,
  Admob_Video = 2,
  Fb_Inter = 3,
  Fb_Video = 4,
  iron_Inter = 5,
  iron_Video = 6,
};

inline std::string TimeLimitName(TimeLimit t) {
  switch (t) {
    case TimeLimit::Admob_Inter:
      return "Admob_Inter";
    case TimeLimit::Admob_Video:
      return "Admob_Video";
    case TimeLimit::Fb_Inter:
      return "Fb_Inter";
    case TimeLimit::Fb_Video:
      return "Fb_Video";
    case TimeLimit::iron_Inter:
      return "iron_Inter";
    case TimeLimit::iron_Video:
      return "iron_Video";
    default:
      return "None";
  }
}

inline const char* AdsTypeName(AdsType t) {
  switch (t) {
    case AdsType::Google:
      return "Google";
    case AdsType::Facebook:
      return "Facebook";
    case AdsType::Ironsrc:
      return "Ironsrc";
    case AdsType::Arcade:
      return "Arcade";
    default:
      return "Other";
  }
}

}  // namespace game
