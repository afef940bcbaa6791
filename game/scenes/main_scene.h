// The main scene, "MainScene", built in code.
//
// Roots, bottom to top: "Background" (sky, scenery layers, the road band), the objects of the
// game core (the parking grid "ParkingManager/ParkingSpaces", "Controller", "CarModelParent"
// on the road, "DeleteBin", "CarRoad", "Rain", "UIManager"), "AdsManager", "UICanvas" (every
// main-screen control and every panel, by the names the hub uses) and the request frame's
// message and waiting panels on top.
//
// Main screen (1080 x 1920 canvas, origin at its centre, y up): the top bar with coins, the
// total per second and gold; the area title with its progress; the road with the car on it;
// the 12 parking spaces (3 x 4); the row with the recycle bin, the quick-buy button showing
// the next car and its price, and the speed-up button; the bottom bar with the shop, tasks,
// lucky wheel, claw machine and personal-centre buttons; side buttons (notice, login, red luck
// box) and the flying gift.
//
// Panels under "UICanvas" (hidden until opened): SpeedUPPanel, SetPanel,
// CurCar_UP_NextCarPanel, AllCarUPPanel, MergeUpgradePanel, StorePanel (_4sStorePanel),
// TaskPanel, SignInPanel, LuckyDrawPanel, ClawMachinePanel, PersonalCenterPanel, MyPursePanel,
// InviteFriendsPanel, ContactUsPanel, AboutUsPanel, ConversionCenterPanel (with
// ConversionSelectPanel and ConversionPlrformPanel), ConversionRecoadPanel,
// Coins_Golds_TextPanel (with the shared close button and "Panel/InviteBg"), GoldsRewardPanel,
// OfflineRevenuePanel, LuckyBoxSpawnCar, LuckyDrawFlyBox, PopUps, GuideLayer. The panels of
// other areas are filled through the builders of panel_builders.h.
#pragma once

#include "engine/engine.h"

namespace game {

class Controller;
class ParkingManager;
class UIManager;

struct MainScene {
  Controller* controller = nullptr;
  ParkingManager* parking = nullptr;
  UIManager* hub = nullptr;
  engine::GameObject* canvas = nullptr;
};

inline constexpr const char* kMainSceneName = "MainScene";

// Builds the main scene into the current scene (roots as listed above). The controller starts
// with the next frame.
MainScene BuildMainScene(engine::Engine& engine);

// Registers "MainScene" with the engine.
void RegisterMainScene(engine::Engine& engine);

}  // namespace game
