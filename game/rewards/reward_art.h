// Every picture the reward panels use, by resource path. The art generator draws a picture
// for each of these paths; an artist's file under the same path replaces it.
#pragma once

#include <array>
#include <string_view>

namespace game::reward_art {

// Lucky wheel.
inline constexpr std::string_view kWheelDisk = "Rewards/Wheel/Disk";
inline constexpr std::string_view kWheelLampOn = "Rewards/Wheel/LampOn";
inline constexpr std::string_view kWheelSlot = "Rewards/Wheel/Slot";
inline constexpr std::string_view kWheelStart = "Rewards/Wheel/StartButton";
inline constexpr std::string_view kWheelGlow = "Rewards/Wheel/Glow";
inline constexpr std::string_view kWheelLight = "Rewards/Wheel/Light";
inline constexpr std::string_view kWheelGold = "Rewards/Wheel/Gold";
inline constexpr std::string_view kWheelCoins = "Rewards/Wheel/Coins";
inline constexpr std::string_view kWheelRedBox = "Rewards/Wheel/RedBox";
inline constexpr std::string_view kRewardPanel = "Rewards/RewardPanel";

// Claw machine.
inline constexpr std::string_view kClawCase = "Rewards/Claw/Case";
inline constexpr std::string_view kClawFrame = "Rewards/Claw/Frame";
inline constexpr std::string_view kClawPaw = "Rewards/Claw/Paw";
inline constexpr std::string_view kClawRope = "Rewards/Claw/Rope";
inline constexpr std::string_view kClawBuyButton = "Rewards/Claw/BuyButton";
inline constexpr std::string_view kClawWatchButton = "Rewards/Claw/WatchButton";
inline constexpr std::string_view kLevelBadge = "Rewards/LevelBadge";

// Sign-in slots: ordinary days and day 7, in the three states.
inline constexpr std::string_view kSignUnSing = "Rewards/SignIn/UnSing";
inline constexpr std::string_view kSignCanSing = "Rewards/SignIn/CanSing";
inline constexpr std::string_view kSignSuccess = "Rewards/SignIn/SingSuccess";
inline constexpr std::string_view kSignUnSingSeven = "Rewards/SignIn/UnSingSevenTask";
inline constexpr std::string_view kSignCanSingSeven = "Rewards/SignIn/CanSingSevenTask";
inline constexpr std::string_view kSignSuccessSeven = "Rewards/SignIn/SingSuccessSevenTask";

// Tasks.
inline constexpr std::string_view kTaskPanel = "Rewards/Tasks/Panel";
inline constexpr std::string_view kTaskDailyBg = "Rewards/Tasks/DailyBg";
inline constexpr std::string_view kTaskGameBg = "Rewards/Tasks/GameBg";
inline constexpr std::string_view kTaskClaimButton = "Rewards/Tasks/ClaimButton";
inline constexpr std::string_view kTaskGoldIcon = "Rewards/Tasks/GoldIcon";
inline constexpr std::string_view kTaskLock = "Rewards/Tasks/Lock";
inline constexpr std::string_view kTaskSeparator = "Rewards/Tasks/Separator";
inline constexpr std::string_view kPanelFrame = "Rewards/PanelFrame";

// Every path above, for the art generator and for the check that each one resolves.
inline constexpr std::array<std::string_view, 31> kAll = {
    kWheelDisk,       kWheelLampOn,      kWheelSlot,        kWheelStart,  kWheelGlow,
    kWheelLight,      kWheelGold,        kWheelCoins,       kWheelRedBox, kRewardPanel,
    kClawCase,        kClawFrame,        kClawPaw,          kClawRope,    kClawBuyButton,
    kClawWatchButton, kLevelBadge,       kSignUnSing,       kSignCanSing, kSignSuccess,
    kSignUnSingSeven, kSignCanSingSeven, kSignSuccessSeven, kTaskPanel,   kTaskDailyBg,
    kTaskGameBg,      kTaskClaimButton,  kTaskGoldIcon,     kTaskLock,    kTaskSeparator,
    kPanelFrame};

}  // namespace game::reward_art
