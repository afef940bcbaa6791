// Every UI picture the main scene asks for, by resource path. The art generator draws one
// picture per path listed here (the cars' "CarTextures/<n>" and "CarModel/<n>" come on top).
// Code of the main scene names its pictures through these constants only.
#pragma once

#include <array>
#include <string_view>

namespace game::ui_sprites {

inline constexpr std::string_view kMainBg = "UI/MainBg";
inline constexpr std::string_view kRoad = "UI/Road";
inline constexpr std::string_view kTopBar = "UI/TopBar";
inline constexpr std::string_view kBottomBar = "UI/BottomBar";
inline constexpr std::string_view kPill = "UI/Pill";
inline constexpr std::string_view kCoinIcon = "UI/CoinIcon";
inline constexpr std::string_view kGoldIcon = "UI/GoldIcon";
inline constexpr std::string_view kParkingSpace = "UI/ParkingSpace";
inline constexpr std::string_view kCarLabel = "UI/CarLabel";
inline constexpr std::string_view kRoadLight = "UI/RoadLight";
inline constexpr std::string_view kRoadLightBar = "UI/RoadLightBar";
inline constexpr std::string_view kMergeEffect = "UI/MergeEffect";
inline constexpr std::string_view kGiftBox = "UI/GiftBox";
inline constexpr std::string_view kGiftBoxOpen = "UI/GiftBoxOpen";
inline constexpr std::string_view kDeleteBin = "UI/DeleteBin";
inline constexpr std::string_view kDeleteBinGlow = "UI/DeleteBinGlow";
inline constexpr std::string_view kBuyButton = "UI/BuyButton";
inline constexpr std::string_view kSpeedUpButton = "UI/SpeedUpButton";
inline constexpr std::string_view kSpeedUping = "UI/SpeedUping";
inline constexpr std::string_view kShopButton = "UI/ShopButton";
inline constexpr std::string_view kTaskButton = "UI/TaskButton";
inline constexpr std::string_view kWheelButton = "UI/WheelButton";
inline constexpr std::string_view kClawButton = "UI/ClawButton";
inline constexpr std::string_view kPersonalButton = "UI/PersonalButton";
inline constexpr std::string_view kSetButton = "UI/SetButton";
inline constexpr std::string_view kNoticeButton = "UI/NoticeButton";
inline constexpr std::string_view kNoticeHint = "UI/NoticeHint";
inline constexpr std::string_view kFacebookButton = "UI/FacebookButton";
inline constexpr std::string_view kRedLuckBox = "UI/RedLuckBox";
inline constexpr std::string_view kBadge = "UI/Badge";
inline constexpr std::string_view kRedDot = "UI/RedDot";
inline constexpr std::string_view kLock = "UI/Lock";
inline constexpr std::string_view kFlyGift = "UI/FlyGift";
inline constexpr std::string_view kPanelBox = "UI/PanelBox";
inline constexpr std::string_view kPanelTitle = "UI/PanelTitle";
inline constexpr std::string_view kFullPanelBg = "UI/FullPanelBg";
inline constexpr std::string_view kGreenButton = "UI/GreenButton";
inline constexpr std::string_view kOrangeButton = "UI/OrangeButton";
inline constexpr std::string_view kVideoButton = "UI/VideoButton";
inline constexpr std::string_view kCloseButton = "UI/CloseButton";
inline constexpr std::string_view kBackButton = "UI/BackButton";
inline constexpr std::string_view kSliderBg = "UI/SliderBg";
inline constexpr std::string_view kSliderFill = "UI/SliderFill";
inline constexpr std::string_view kArrow = "UI/Arrow";
inline constexpr std::string_view kRays = "UI/Rays";
inline constexpr std::string_view kToast = "UI/Toast";
inline constexpr std::string_view kTabOn = "UI/TabOn";
inline constexpr std::string_view kTabOff = "UI/TabOff";
inline constexpr std::string_view kGoldEntry = "UI/GoldEntry";
inline constexpr std::string_view kCoinParticle = "UI/CoinParticle";
inline constexpr std::string_view kRain = "UI/Rain";
inline constexpr std::string_view kSpeedStreak = "UI/SpeedStreak";
inline constexpr std::string_view kBumper = "UI/Bumper";
inline constexpr std::string_view kBall = "UI/Ball";
inline constexpr std::string_view kParkingLot = "UI/ParkingLot";
inline constexpr std::string_view kRoadSpeedUp = "UI/RoadSpeedUp";
// The scenery of the six areas: upper layer (far away) and lower layer (the roadside).
inline constexpr std::array<std::string_view, 6> kAreaUp = {
    "UI/AreaUp0", "UI/AreaUp1", "UI/AreaUp2", "UI/AreaUp3", "UI/AreaUp4", "UI/AreaUp5"};
inline constexpr std::array<std::string_view, 6> kAreaDown = {
    "UI/AreaDown0", "UI/AreaDown1", "UI/AreaDown2", "UI/AreaDown3", "UI/AreaDown4", "UI/AreaDown5"};

// The shop's pictures (addressed by these paths in the shop's own code).
inline constexpr std::string_view kStoreCarLock = "StoreCar/StoreCarLock";
inline constexpr std::string_view kStoreCarButtonbg = "StoreCar/StoreCarButtonbg";
inline constexpr std::string_view kStoreCarVideoButton = "StoreCar/StoreCarVideoButton";
inline constexpr std::string_view kStoreCarCoinButton = "StoreCar/StoreCarCoinButton";
inline constexpr std::string_view kStoreCarbg2 = "StoreCar/StoreCarbg2";
inline constexpr std::string_view kStoreCarbg3 = "StoreCar/StoreCarbg3";
inline constexpr std::string_view kStoreCarLight = "StoreCar/StoreCarLight";
inline constexpr std::string_view kStoreCarUnlockLight = "StoreCar/StoreCarUnlockLight";
inline constexpr std::string_view kStoreCarSilderUnclockbg = "StoreCar/StoreCarSilderUnclockbg";
inline constexpr std::string_view kUnlockCar2 = "StoreCar/UnlockCar2";

inline constexpr std::array kAll = {
    kMainBg,
    kRoad,
    kTopBar,
    kBottomBar,
    kPill,
    kCoinIcon,
    kGoldIcon,
    kParkingSpace,
    kCarLabel,
    kRoadLight,
    kRoadLightBar,
    kMergeEffect,
    kGiftBox,
    kGiftBoxOpen,
    kDeleteBin,
    kDeleteBinGlow,
    kBuyButton,
    kSpeedUpButton,
    kSpeedUping,
    kShopButton,
    kTaskButton,
    kWheelButton,
    kClawButton,
    kPersonalButton,
    kSetButton,
    kNoticeButton,
    kNoticeHint,
    kFacebookButton,
    kRedLuckBox,
    kBadge,
    kRedDot,
    kLock,
    kFlyGift,
    kPanelBox,
    kPanelTitle,
    kFullPanelBg,
    kGreenButton,
    kOrangeButton,
    kVideoButton,
    kCloseButton,
    kBackButton,
    kSliderBg,
    kSliderFill,
    kArrow,
    kRays,
    kToast,
    kTabOn,
    kTabOff,
    kGoldEntry,
    kCoinParticle,
    kRain,
    kSpeedStreak,
    kBumper,
    kBall,
    kStoreCarLock,
    kStoreCarButtonbg,
    kStoreCarVideoButton,
    kStoreCarCoinButton,
    kStoreCarbg2,
    kStoreCarbg3,
    kStoreCarLight,
    kStoreCarUnlockLight,
    kStoreCarSilderUnclockbg,
    kUnlockCar2,
    kParkingLot,
    kRoadSpeedUp,
    kAreaUp[0],
    kAreaUp[1],
    kAreaUp[2],
    kAreaUp[3],
    kAreaUp[4],
    kAreaUp[5],
    kAreaDown[0],
    kAreaDown[1],
    kAreaDown[2],
    kAreaDown[3],
    kAreaDown[4],
    kAreaDown[5],
};

}  // namespace game::ui_sprites
