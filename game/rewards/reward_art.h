// Every picture the reward panels use, by resource path, with the size it is drawn at. The art
// generator draws a picture for each entry of kSprites (choosing the look by the words of the
// name); an artist's file under the same path replaces it. A path without a picture shows a
// flat colour.
#pragma once

namespace game::reward_art {

struct SpritePath {
  const char* path;
  int width;
  int height;
};

// Lucky wheel.
inline constexpr const char* kWheelDisk = "Rewards/LuckyWheel";
inline constexpr const char* kWheelLampOn = "Rewards/LampButtonYellow";
inline constexpr const char* kWheelSlot = "Rewards/SegmentPanel";
inline constexpr const char* kWheelStart = "Rewards/SpinButtonRed";
inline constexpr const char* kWheelGlow = "Rewards/GlowSpark";
inline constexpr const char* kWheelLight = "Rewards/LightSpark";
inline constexpr const char* kWheelGold = "Rewards/GoldPile";
inline constexpr const char* kWheelCoins = "Rewards/CoinPile";
inline constexpr const char* kWheelRedBox = "Rewards/RedBox";
inline constexpr const char* kRewardPanel = "Rewards/RewardPanel";
inline constexpr const char* kCloseButton = "Rewards/CloseBtnRed";

// Claw machine.
inline constexpr const char* kClawCase = "Rewards/CaseButtonBlue";
inline constexpr const char* kClawFrame = "Rewards/ClawMachine";
inline constexpr const char* kClawPaw = "Rewards/Claw";
inline constexpr const char* kClawRope = "Rewards/RopeBarBack";
inline constexpr const char* kClawBuyButton = "Rewards/BuyButtonYellow";
inline constexpr const char* kClawWatchButton = "Rewards/WatchButtonOrange";
inline constexpr const char* kLevelBadge = "Rewards/BadgeButtonBlue";

// Sign-in slots: ordinary days and day 7, in the three states.
inline constexpr const char* kSignUnSing = "Rewards/DayButtonGrey";
inline constexpr const char* kSignCanSing = "Rewards/DayButtonYellow";
inline constexpr const char* kSignSuccess = "Rewards/DayButtonGreen";
inline constexpr const char* kSignUnSingSeven = "Rewards/SeventhDayButtonGrey";
inline constexpr const char* kSignCanSingSeven = "Rewards/SeventhDayButtonPurple";
inline constexpr const char* kSignSuccessSeven = "Rewards/SeventhDayButtonGreen";

// Tasks.
inline constexpr const char* kTaskPanel = "Rewards/ListWindow";
inline constexpr const char* kTaskDailyBg = "Rewards/DailyLinePanel";
inline constexpr const char* kTaskGameBg = "Rewards/GameLineButtonBlue";
inline constexpr const char* kTaskClaimButton = "Rewards/ClaimButtonGreen";
inline constexpr const char* kTaskGoButton = "Rewards/GoButtonBlue";
inline constexpr const char* kTaskGoldIcon = "Rewards/GoldIcon";
inline constexpr const char* kTaskLock = "Rewards/LockIcon";
inline constexpr const char* kTaskSeparator = "Rewards/GroupBarBack";

inline constexpr SpritePath kSprites[] = {
    {kWheelDisk, 900, 900},       {kWheelLampOn, 230, 230},      {kWheelSlot, 210, 210},
    {kWheelStart, 260, 260},      {kWheelGlow, 700, 200},        {kWheelLight, 160, 160},
    {kWheelGold, 200, 180},       {kWheelCoins, 200, 180},       {kWheelRedBox, 200, 180},
    {kRewardPanel, 760, 620},     {kCloseButton, 110, 110},      {kClawCase, 780, 760},
    {kClawFrame, 900, 1320},      {kClawPaw, 160, 170},          {kClawRope, 16, 200},
    {kClawBuyButton, 400, 180},   {kClawWatchButton, 400, 180},  {kLevelBadge, 64, 44},
    {kSignUnSing, 108, 190},      {kSignCanSing, 108, 190},      {kSignSuccess, 108, 190},
    {kSignUnSingSeven, 200, 190}, {kSignCanSingSeven, 200, 190}, {kSignSuccessSeven, 200, 190},
    {kTaskPanel, 980, 1560},      {kTaskDailyBg, 880, 150},      {kTaskGameBg, 880, 150},
    {kTaskClaimButton, 150, 80},  {kTaskGoButton, 150, 80},      {kTaskGoldIcon, 64, 64},
    {kTaskLock, 160, 110},        {kTaskSeparator, 880, 70},
};

}  // namespace game::reward_art
