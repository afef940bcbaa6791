// The pictures the loading scene and the advert screens show, by resource path, with the size
// they are drawn at (the art generator draws each one at that size).
#pragma once

namespace game::platform_art {

struct SpritePath {
  const char* path;
  int width;
  int height;
};

inline constexpr const char* kLoadingBg = "UI/LoadingBg";
inline constexpr const char* kLogo = "UI/Logo";
inline constexpr const char* kBarBack = "UI/LoadingBarBack";
inline constexpr const char* kBarFill = "UI/LoadingBarFill";
inline constexpr const char* kAdBg = "UI/AdBg";
inline constexpr const char* kAdCloseBtn = "UI/AdCloseBtn";
inline constexpr const char* kAdCtaBtn = "UI/AdInstallBtnOrange";
inline constexpr const char* kAdBanner = "UI/AdBannerPanelDark";
inline constexpr const char* kAdStar = "UI/AdSpark";

inline constexpr SpritePath kSprites[] = {
    {kLoadingBg, 1080, 1920}, {kLogo, 760, 220},     {kBarBack, 800, 56},
    {kBarFill, 800, 56},      {kAdBg, 1080, 1920},   {kAdCloseBtn, 120, 120},
    {kAdCtaBtn, 560, 150},    {kAdBanner, 1080, 80}, {kAdStar, 96, 96},
};

}  // namespace game::platform_art
