// Every picture the reward panels use, by resource path. Frames, buttons and icons share the
// game's common look ("UI/..."); the pictures of the panels' own are listed in kSprites with
// the size they are drawn at, and the art generator draws each one (choosing the look by the
// words of the name). An artist's file under the same path replaces it; a path without a
// picture shows a flat colour.
#pragma once

namespace game::reward_art {

struct SpritePath {
  const char* path;
  int width;
  int height;
};

// Lucky wheel.
inline constexpr const char* kWheelDisk = "UI/Wheel";
inline constexpr const char* kWheelLampOn = "Rewards/LampButtonYellow";
inline constexpr const char* kWheelSlot = "Rewards/SegmentPanel";
inline constexpr const char* kWheelStart = "Rewards/SpinButtonRed";
inline constexpr const char* kWheelGlow = "Rewards/GlowSpark";
inline constexpr const char* kWheelLight = "Rewards/LightSpark";
inline constexpr const char* kWheelGold = "UI/Gold";
inline constexpr const char* kWheelCoins = "UI/Coin";
inline constexpr const char* kWheelRedBox = "UI/LuckBox";
inline constexpr const char* kRewardPanel = "UI/Panel";
inline constexpr const char* kCloseButton = "UI/CloseBtnRed";

// Claw machine.
inline constexpr const char* kClawCase = "Rewards/CaseButtonBlue";
inline constexpr const char* kClawFrame = "Rewards/MachineButtonPurple";
inline constexpr const char* kClawPaw = "UI/Claw";
inline constexpr const char* kClawRope = "Rewards/RopeBarBack";
inline constexpr const char* kClawBuyButton = "UI/ButtonYellow";
inline constexpr const char* kClawWatchButton = "UI/ButtonOrangeVideo";
inline constexpr const char* kLevelBadge = "Rewards/BadgeButtonBlue";

// Sign-in slots: ordinary days and day 7, in the three states.
inline constexpr const char* kSignUnSing = "Rewards/DayButtonGrey";
inline constexpr const char* kSignCanSing = "Rewards/DayButtonYellow";
inline constexpr const char* kSignSuccess = "Rewards/DayButtonGreen";
inline constexpr const char* kSignUnSingSeven = "Rewards/SeventhDayButtonGrey";
inline constexpr const char* kSignCanSingSeven = "Rewards/SeventhDayButtonPurple";
inline constexpr const char* kSignSuccessSeven = "Rewards/SeventhDayButtonGreen";

// Tasks.
inline constexpr const char* kTaskPanel = "UI/Panel";
inline constexpr const char* kTaskDailyBg = "Rewards/DailyLineButtonYellow";
inline constexpr const char* kTaskGameBg = "Rewards/GameLineButtonBlue";
inline constexpr const char* kTaskClaimButton = "UI/ButtonGreen";
inline constexpr const char* kTaskGoButton = "UI/ButtonBlue";
inline constexpr const char* kTaskGoldIcon = "UI/IconGold";
inline constexpr const char* kTaskLock = "UI/IconLock";
inline constexpr const char* kTaskLockButton = "UI/ButtonGrey";
inline constexpr const char* kSliderBg = "UI/SliderBarBack";
inline constexpr const char* kSliderFill = "UI/SliderBarFill";
inline constexpr const char* kTaskSeparator = "Rewards/GroupBarBack";

// The pictures of the reward panels' own (the "UI/" ones are the game's shared look).
inline constexpr SpritePath kSprites[] = {
    {kClawFrame, 900, 1240},      {kWheelLampOn, 230, 230},      {kWheelSlot, 210, 210},
    {kWheelStart, 260, 260},      {kWheelGlow, 700, 200},        {kWheelLight, 160, 160},
    {kClawCase, 780, 760},        {kClawRope, 16, 200},          {kLevelBadge, 64, 44},
    {kSignUnSing, 108, 190},      {kSignCanSing, 108, 190},      {kSignSuccess, 108, 190},
    {kSignUnSingSeven, 200, 190}, {kSignCanSingSeven, 200, 190}, {kSignSuccessSeven, 200, 190},
    {kTaskDailyBg, 880, 150},     {kTaskGameBg, 880, 150},       {kTaskSeparator, 880, 70},
};

}  // namespace game::reward_art
