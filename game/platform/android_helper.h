// The game's end of the device bridge: creates the bridge once, hands it the platform's
// context, asks for the permission (again on every frame until it is granted) and keeps the
// device information text. The player's access token lives with the network settings
// (NetConfig.Token); `Token()` reads it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "game/platform/device_bridge.h"

namespace game {

class AndroidHelper : public engine::SceneSingleton<AndroidHelper> {
 public:
  // The device information from the bridge; "" until the permission is granted. Mirrored in
  // NetConfig.AndroidDeviceInfo, which the start-up request sends.
  std::string AndroidDeviceInfo;
  bool InitFinished = false;
  void* Context = nullptr;

  // The bridge, created on first use (the desktop bridge unless one was installed).
  DeviceBridge& SDKJavaObject();
  // Installs another bridge (tests).
  void SetBridge(std::unique_ptr<DeviceBridge> bridge) { bridge_ = std::move(bridge); }
  // Gives the platform's context; the desktop has it from the start. Empty = not yet there.
  std::function<void*()> currentActivity;

  // Makes sure the bridge exists and starts WaitForInitFinished.
  void Init();
  std::string Token() const;

 protected:
  void Start() override;

 private:
  engine::Routine WaitForInitFinished();
  std::unique_ptr<DeviceBridge> bridge_;
  int context_token_ = 1;
};

}  // namespace game
