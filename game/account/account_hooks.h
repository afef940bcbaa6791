// What the account panels and the social login need from the rest of the game and the
// device, kept in the engine's registry (`AccountHooks::Of(engine)`). The scene wires each one
// to its owner (the hub's toast, the device bridge, the picture download, the click sound);
// an unset hook is reported once through the engine's log and does nothing, so every panel
// also runs in a test without the rest of the game.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/resources.h"

namespace game {

// The hub's close steps the account panels arm (the values of the hub's ClosePanelEvent).
namespace close_step {
inline constexpr int ClosePersonalCenter = 3;
inline constexpr int CloseMyPurse = 4;
inline constexpr int CloseConversionSelect = 5;
inline constexpr int CloseConversionPlatform = 6;
inline constexpr int CloseConversionRecoads = 7;
inline constexpr int CloseInviteFriends = 8;
inline constexpr int CloseInviteFriends2 = 9;
inline constexpr int CloseContactUs = 10;
inline constexpr int CloseAboutUs = 11;
}  // namespace close_step

// Shows or hides an object that may be gone.
inline void SetShown(engine::GameObject* object, bool shown) {
  if (object != nullptr) object->SetActive(shown);
}

struct AccountHooks {
  static AccountHooks& Of(engine::Engine& engine) { return engine.Service<AccountHooks>(); }

  using PictureDone = std::function<void(std::shared_ptr<const engine::Sprite>)>;
  using PictureFailed = std::function<void()>;

  // The hub's one-second toast (UIManager.showPopUps); without it the desktop program's note.
  std::function<void(const std::string& text)> showPopUps;
  // The device bridge's "copyText" and "shareAction"; without them AndroidHelper's bridge.
  std::function<void(const std::string& text, const std::string& text2)> copyText;
  std::function<void(const std::string& title, const std::string& text)> shareAction;
  // The picture download service: a sprite from an address, or the failure; without it
  // DownloadPictures.
  std::function<void(const std::string& url, PictureDone done, PictureFailed failed)>
      downloadPicture;
  // The hub's shared close button: arms close step `event` (the value of the hub's
  // ClosePanelEvent) with `action`, or with the hub's own step when `action` is empty.
  std::function<void(int event, std::function<void()> action)> closeUIEvents;
  // The hub's gold label refresh (UI_GoldsText) after the gold changed.
  std::function<void()> refreshGold;
  // The hub's coin and gold bar "Panel/InviteBg" shown or hidden with the invitations.
  std::function<void(bool shown)> showInviteBg;

  // Helpers that call a hook or report that it is missing.
  static void Toast(engine::Engine& engine, const std::string& text);
  // The click sound (the music manager's).
  static void Click(engine::Engine& engine);
  static void ArmClose(engine::Engine& engine, int event, std::function<void()> action = {});
  // The login prompt of the account features: the message panel with the localized
  // "NotLogin", an OK button "LogIn" that starts the controller's login routine, a close
  // button, and the title "Sorry".
  static void LoginPrompt(engine::Engine& engine);
  static void Copy(engine::Engine& engine, const std::string& text);
  static void Share(engine::Engine& engine, const std::string& title, const std::string& text);
  static void Download(engine::Engine& engine, const std::string& url, PictureDone done,
                       PictureFailed failed);
  static void RefreshGold(engine::Engine& engine);
  static void InviteBg(engine::Engine& engine, bool shown);
  // Opens an http or https address in the system browser (NetConfig's openUrl).
  static void OpenUrl(engine::Engine& engine, const std::string& url);

 private:
  void Missing(engine::Engine& engine, const char* what);
  std::set<std::string> reported_;
};

}  // namespace game
