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
#include "engine/resources.h"

namespace game {

struct AccountHooks {
  static AccountHooks& Of(engine::Engine& engine) { return engine.Service<AccountHooks>(); }

  using PictureDone = std::function<void(std::shared_ptr<const engine::Sprite>)>;
  using PictureFailed = std::function<void()>;

  // The hub's one-second toast (UIManager.showPopUps).
  std::function<void(const std::string& text)> showPopUps;
  // The device bridge's "copyText" and "shareAction".
  std::function<void(const std::string& text, const std::string& text2)> copyText;
  std::function<void(const std::string& title, const std::string& text)> shareAction;
  // The picture download service: a sprite from an address, or the failure.
  std::function<void(const std::string& url, PictureDone done, PictureFailed failed)>
      downloadPicture;
  // The click sound.
  std::function<void()> clickSound;
  // The hub's gold label refresh (UI_GoldsText) after the gold changed.
  std::function<void()> refreshGold;
  // The hub's coin and gold bar "Panel/InviteBg" shown or hidden with the invitations.
  std::function<void(bool shown)> showInviteBg;

  // Helpers that call a hook or report that it is missing.
  static void Toast(engine::Engine& engine, const std::string& text);
  static void Click(engine::Engine& engine);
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
