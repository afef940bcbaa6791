/*
 * Init creates the bridge, then a coroutine waits for a context, hands it over and asks for the
 * permission once per pass until it is granted.
 */
#include "game/platform/android_helper.h"

#include "engine/engine.h"
#include "engine/object.h"
#include "game/net/net_config.h"

namespace game {

DeviceBridge& AndroidHelper::SDKJavaObject() {
  if (!bridge_) bridge_ = std::make_unique<DesktopBridge>(engine());
  return *bridge_;
}

void AndroidHelper::Init() {
  SDKJavaObject();
  StartCoroutine(WaitForInitFinished());
}

std::string AndroidHelper::Token() const {
  return NetConfig::Of(engine()).Token;
}

void AndroidHelper::Start() {
  gameObject().DontDestroyOnLoad();
}

engine::Routine AndroidHelper::WaitForInitFinished() {
  while (true) {
    InitFinished = false;
    co_await engine::until([this] {
      // Without a currentActivity function the address of a member serves as a non-null context,
      // so the wait can end.
      Context = currentActivity ? currentActivity() : &context_token_;
      return Context != nullptr;
    });
    SDKJavaObject().setContext(Context);
    InitFinished = true;
    if (SDKJavaObject().requestPerm()) {
      AndroidDeviceInfo = SDKJavaObject().getDeviceInfo();
      NetConfig::Of(engine()).AndroidDeviceInfo = AndroidDeviceInfo;
      co_return;
    }
    // Both copies are cleared together so that they agree while permission is lacking.
    AndroidDeviceInfo.clear();
    NetConfig::Of(engine()).AndroidDeviceInfo.clear();
    co_await engine::next_frame();
  }
}

}  // namespace game
