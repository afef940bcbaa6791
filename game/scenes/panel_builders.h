// The extension point of the main scene: the panels of other areas.
//
// The main scene ("MainScene", main_scene.h) builds the main screen and every panel the hub
// knows as a named scene object: a full-screen, hidden object under "UICanvas" with a dimmed
// backdrop (see the list in main_scene.cpp, e.g. "UICanvas/TaskPanel"), already set in the
// hub's field of the same name (UIManager::TaskPanel, ...). The panels of the features that
// other areas build are left empty; after the main scene is laid out it calls one builder per
// area, in this order, and each fills its own panels:
//
//   BuildShellPanels    game/ui/shell_panels.cpp       SetPanel, the tutorial's layer
//                                                      ("UICanvas/GuideLayer"), the scrolling
//                                                      background ("Background"), music
//   BuildRewardsPanels  game/rewards/rewards_panels.cpp  TaskPanel, LuckyDrawPanel,
//                                                      ClawMachinePanel, SignInPanel
//   BuildAccountPanels  game/account/account_panels.cpp  PersonalCenterPanel, MyPursePanel,
//                                                      ConversionCenterPanel (with its children
//                                                      ConversionSelectPanel and
//                                                      ConversionPlrformPanel),
//                                                      ConversionRecoadPanel,
//                                                      InviteFriendsPanel, ContactUsPanel,
//                                                      AboutUsPanel
//   BuildPlatformParts  game/platform/platform_parts.cpp  ad networks, device bridge, ...
//
// A builder adds children and components to its panels (reach them through `hub`, or
// `canvas->Find("TaskPanel")`), sets UIManager::hooks for the calls the hub makes into them
// (personalCenterUpdateInfo, taskCreateTasks, conversion...AniUp/Down, ...), and may add
// objects of its own under `canvas`. It must not move or rename the hub's objects. The panels
// open and close through the hub (its buttons, CloseUIEvents and the shared close button).
#pragma once

#include <memory>
#include <string_view>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/resources.h"

namespace game {

class UIManager;

struct PanelContext {
  engine::Engine& engine;
  // "UICanvas": the root of every main-screen control and panel.
  engine::GameObject* canvas = nullptr;
  UIManager& hub;
  // A sprite by resource path (nullptr when there is none).
  std::shared_ptr<const engine::Sprite> Sprite(std::string_view path) const;
};

void BuildShellPanels(const PanelContext& context);
void BuildRewardsPanels(const PanelContext& context);
void BuildAccountPanels(const PanelContext& context);
void BuildPlatformParts(const PanelContext& context);

}  // namespace game
