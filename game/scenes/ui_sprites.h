// Every picture the main scene asks for, by resource path, with the size it is drawn at; the
// art generator draws one picture per entry of kSprites (the cars' "CarTextures/<n>" and
// "CarModel/<n>" come on top). Parts without a picture are flat colours chosen by the scene.
// Code of the main scene names its pictures through these constants only.
#pragma once

#include <array>
#include <string_view>

namespace game::ui_sprites {

// One picture to draw: the path it is looked up by, then its width and height. The entries are
// filled by position, so swapped numbers still compile: kTopBar written as 170, 1080 would ask for
// a tall strip instead of a bar across the canvas.
struct SpritePath {
  const char* path;
  int width;
  int height;
};

// These strings are lookup keys. A path with no sprite behind it makes PanelKit::Picture show a
// flat colour, not report an error, so a typing mistake is noticed only on screen. kSprites refers
// to the constants, so a changed string reaches the list by itself.
inline constexpr const char* kMainBg = "UI/Areas/MainBg1";
inline constexpr const char* kRoad = "UI/Road";
inline constexpr const char* kTopBar = "UI/TopPanelDark";
inline constexpr const char* kBottomBar = "UI/BottomPanelDark";
inline constexpr const char* kPill = "UI/PillPanelDark";
inline constexpr const char* kCoinIcon = "UI/IconCoin";
inline constexpr const char* kGoldIcon = "UI/IconGold";
inline constexpr const char* kParkingSpace = "UI/ParkingSpace";
inline constexpr const char* kCarLabel = "UI/LabelPanelDark";
inline constexpr const char* kMergeEffect = "UI/MergeSpark";
inline constexpr const char* kGiftBox = "UI/GiftBox1";
// Has the same 180 x 180 size as kGiftBox, so one object can switch between the two pictures
// without being resized.
inline constexpr const char* kGiftBoxOpen = "UI/GiftBox2";
inline constexpr const char* kDeleteBin = "UI/IconBin";
inline constexpr const char* kBuyButton = "UI/ButtonGreen";
inline constexpr const char* kSpeedUpButton = "UI/IconSpeed";
// Matches kSpeedUpButton at 150 x 150, so either picture fits the same object.
inline constexpr const char* kSpeedUping = "UI/IconSpeedRed";
inline constexpr const char* kShopButton = "UI/IconShop";
inline constexpr const char* kTaskButton = "UI/IconTask";
inline constexpr const char* kWheelButton = "UI/IconWheel";
inline constexpr const char* kClawButton = "UI/IconClaw";
inline constexpr const char* kPersonalButton = "UI/IconPersonal";
inline constexpr const char* kSetButton = "UI/IconSettings";
inline constexpr const char* kNoticeButton = "UI/IconInvite";
inline constexpr const char* kNoticeHint = "UI/HintToastPanel";
inline constexpr const char* kFacebookButton = "UI/IconLoginBlue";
inline constexpr const char* kRedLuckBox = "UI/LuckBox";
inline constexpr const char* kLock = "UI/IconLock";
inline constexpr const char* kFlyGift = "UI/FlyGiftBox";
inline constexpr const char* kPanelBox = "UI/Panel";
inline constexpr const char* kFullPanelBg = "UI/ShopPanel";
// The same path as kBuyButton. kSprites lists that path once, under kBuyButton, so giving this
// constant a picture of its own also needs a new entry there. Compare paths by their text: equal
// literals need not have equal addresses.
inline constexpr const char* kGreenButton = "UI/ButtonGreen";
inline constexpr const char* kOrangeButton = "UI/ButtonYellow";
inline constexpr const char* kVideoButton = "UI/ButtonOrangeVideo";
inline constexpr const char* kCloseButton = "UI/CloseBtnRed";
// Shares its path with kCloseButton, whose entry in kSprites stands for both; a separate picture
// needs a separate entry.
inline constexpr const char* kBackButton = "UI/CloseBtnRed";
inline constexpr const char* kSliderBg = "UI/SliderBarBack";
// The three fills are 440 x 26 like kSliderBg, so a full bar covers its back exactly. A change to
// one size has to be made to the others too.
inline constexpr const char* kSliderFill = "UI/SliderBarFill";
inline constexpr const char* kSliderFillOrange = "UI/SliderBarFillOrange";
inline constexpr const char* kSliderFillYellow = "UI/SliderBarFillYellow";
inline constexpr const char* kArrow = "UI/ArrowRed";
inline constexpr const char* kRays = "UI/RaysSpark";
inline constexpr const char* kToast = "UI/ToastPanelDark";
inline constexpr const char* kTabOn = "UI/TabButtonOrange";
// Both tab pictures are 480 x 110, so switching a tab on or off keeps its shape, and two tabs side
// by side take 960 of the canvas width of 1080.
inline constexpr const char* kTabOff = "UI/TabButtonGrey";
inline constexpr const char* kCoinParticle = "UI/Particle";
inline constexpr const char* kBall = "UI/RollingCoin";
// The scenery of the six areas: the far layer above the road and the roadside below it.
inline constexpr std::array<const char*, 6> kAreaUp = {"UI/Areas/HillsBg1", "UI/Areas/HillsBg2",
                                                       "UI/Areas/HillsBg3", "UI/Areas/HillsBg4",
                                                       "UI/Areas/HillsBg5", "UI/Areas/HillsBg6"};
// Runs parallel to kAreaUp: the same index in both arrays belongs to the same area, counted from
// 0, so index 2 gives HillsBg3 and RoadsideBg3. A further area needs a larger size and a new path
// in both arrays, plus two entries in kSprites, which names the elements one by one.
inline constexpr std::array<const char*, 6> kAreaDown = {
    "UI/Areas/RoadsideBg1", "UI/Areas/RoadsideBg2", "UI/Areas/RoadsideBg3",
    "UI/Areas/RoadsideBg4", "UI/Areas/RoadsideBg5", "UI/Areas/RoadsideBg6"};

// The shop's pictures (addressed by these paths in the shop's own code).
inline constexpr const char* kStoreCarLock = "StoreCar/StoreCarLock";
// This picture, kStoreCarLock and the two buttons below are all 250 x 110, so they can take each
// other's place on one object.
inline constexpr const char* kStoreCarButtonbg = "StoreCar/StoreCarButtonbg";
inline constexpr const char* kStoreCarVideoButton = "StoreCar/StoreCarVideoButton";
inline constexpr const char* kStoreCarCoinButton = "StoreCar/StoreCarCoinButton";
// The two backgrounds share the size 960 x 230; centred on the 1080 canvas, they leave 60 on
// either side.
inline constexpr const char* kStoreCarbg2 = "StoreCar/StoreCarbg2";
inline constexpr const char* kStoreCarbg3 = "StoreCar/StoreCarbg3";
inline constexpr const char* kStoreCarLight = "StoreCar/StoreCarLight";
inline constexpr const char* kStoreCarUnlockLight = "StoreCar/StoreCarUnlockLight";
// The spelling is part of the lookup key, so correcting it here alone would break the match with
// code that uses the path directly.
inline constexpr const char* kStoreCarSilderUnclockbg = "StoreCar/StoreCarSilderUnclockbg";
inline constexpr const char* kUnlockCar2 = "StoreCar/UnlockCar2";

// Holds one entry per distinct path above, so a new constant with a new path needs a line here.
// The order does not follow the constants.
inline constexpr SpritePath kSprites[] = {
    {kMainBg, 1080, 1920},
    {kTopBar, 1080, 170},
    {kBottomBar, 1080, 200},
    {kPill, 420, 86},
    {kCarLabel, 70, 50},
    {kMergeEffect, 320, 320},
    {kSpeedUping, 150, 150},
    {kNoticeHint, 300, 90},
    {kFlyGift, 150, 150},
    {kFullPanelBg, 1080, 1760},
    {kSliderBg, 440, 26},
    {kSliderFill, 440, 26},
    {kSliderFillOrange, 440, 26},
    {kSliderFillYellow, 440, 26},
    {kArrow, 120, 90},
    {kRays, 620, 620},
    {kTabOn, 480, 110},
    {kTabOff, 480, 110},
    {kBall, 40, 40},
    {kAreaUp[0], 1080, 330},
    {kAreaUp[1], 1080, 330},
    {kAreaUp[2], 1080, 330},
    {kAreaUp[3], 1080, 330},
    {kAreaUp[4], 1080, 330},
    {kAreaUp[5], 1080, 330},
    {kAreaDown[0], 1080, 90},
    {kAreaDown[1], 1080, 90},
    {kAreaDown[2], 1080, 90},
    {kAreaDown[3], 1080, 90},
    {kAreaDown[4], 1080, 90},
    {kAreaDown[5], 1080, 90},
    {kStoreCarLock, 250, 110},
    {kStoreCarButtonbg, 250, 110},
    {kStoreCarVideoButton, 250, 110},
    {kStoreCarCoinButton, 250, 110},
    {kStoreCarbg2, 960, 230},
    {kStoreCarbg3, 960, 230},
    {kStoreCarLight, 220, 220},
    {kStoreCarUnlockLight, 220, 220},
    {kStoreCarSilderUnclockbg, 240, 22},
    {kUnlockCar2, 220, 190},
    // Drawn by the shared catalogue too; listed so that this list is complete.
    {kRoad, 1080, 240},
    {kCoinIcon, 96, 96},
    {kGoldIcon, 96, 96},
    {kParkingSpace, 250, 190},
    {kGiftBox, 180, 180},
    {kGiftBoxOpen, 180, 180},
    {kDeleteBin, 150, 150},
    {kBuyButton, 360, 140},
    {kSpeedUpButton, 150, 150},
    {kShopButton, 150, 150},
    {kTaskButton, 150, 150},
    {kWheelButton, 150, 150},
    {kClawButton, 150, 150},
    {kPersonalButton, 150, 150},
    {kSetButton, 120, 120},
    {kNoticeButton, 150, 150},
    {kFacebookButton, 360, 140},
    {kRedLuckBox, 180, 180},
    {kLock, 96, 96},
    {kPanelBox, 900, 1100},
    {kOrangeButton, 360, 140},
    {kVideoButton, 360, 140},
    {kCloseButton, 110, 110},
    {kToast, 700, 110},
    {kCoinParticle, 48, 48},
};

}  // namespace game::ui_sprites
