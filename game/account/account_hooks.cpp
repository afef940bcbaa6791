/*
 * Routes what the account panels ask of the game and the device to whoever can do it. The static
 * helpers fetch the AccountHooks from the engine's registry and call the wired hook; where none is
 * set they turn to a platform service or a game singleton, log the gap, or do nothing, depending
 * on the helper. The click sound, the login prompt and web addresses use no hook and go straight
 * to the music manager, the message panel and NetConfig.
 */
#include "game/account/account_hooks.h"

#include <utility>

#include "engine/localization.h"
#include "game/core/controller.h"
#include "game/core/download_pictures.h"
#include "game/net/net_config.h"
#include "game/net/reminder.h"
#include "game/platform/android_helper.h"
#include "game/platform/platform_services.h"
#include "game/ui/music_manager.h"

namespace game {

void AccountHooks::Missing(engine::Engine& engine, const char* what) {
  // insert reports true only for a text not yet in the set, so three toasts without a target log
  // one line, while a gap with another name still gets its own.
  if (reported_.insert(what).second) engine.Log(std::string("account: no ") + what + " is wired");
}

void AccountHooks::Toast(engine::Engine& engine, const std::string& text) {
  auto& h = Of(engine);
  if (h.showPopUps) {
    h.showPopUps(text);
  } else if (const auto& toast = PlatformServices::Of(engine).showToast) {
    toast(text);
  } else {
    h.Missing(engine, "toast");
  }
}

void AccountHooks::Click(engine::Engine& engine) {
  MusicManager::Instance(engine).playClickSound();
}

void AccountHooks::ArmClose(engine::Engine& engine, int event, std::function<void()> action) {
  auto& h = Of(engine);
  if (h.closeUIEvents) {
    h.closeUIEvents(event, std::move(action));
  } else {
    h.Missing(engine, "close button");
  }
}

void AccountHooks::LoginPrompt(engine::Engine& engine) {
  auto& texts = engine.Service<engine::Localization>();
  Reminder* panel = ReminderProxy::Instance(engine).reminder.get();
  if (panel == nullptr) {
    engine.Log("account: no message panel for the login prompt");
    return;
  }
  engine::Engine* owner = &engine;
  panel->Show(
      texts.Get("NotLogin"),
      [owner] {
        // Looked up at the press, not when the prompt opens, because the controller may be created
        // or destroyed in between.
        Controller* controller = Controller::Existing(*owner);
        if (controller == nullptr || controller->destroyed()) {
          owner->Log("account: the social login cannot start: there is no game controller");
          return;
        }
        controller->StartCoroutine(controller->LoginSaveGame());
      },
      texts.Get("LogIn"), true, nullptr);
  panel->ShowTitle(texts.Get("Sorry"));
}

void AccountHooks::Copy(engine::Engine& engine, const std::string& text) {
  auto& h = Of(engine);
  if (h.copyText) {
    h.copyText(text, text);
  } else {
    AndroidHelper::Instance(engine).SDKJavaObject().copyText(text, text);
  }
}

void AccountHooks::Share(engine::Engine& engine, const std::string& title,
                         const std::string& text) {
  auto& h = Of(engine);
  if (h.shareAction) {
    h.shareAction(title, text);
  } else {
    AndroidHelper::Instance(engine).SDKJavaObject().shareAction(title, text);
  }
}

void AccountHooks::Download(engine::Engine& engine, const std::string& url, PictureDone done,
                            PictureFailed failed) {
  auto& h = Of(engine);
  if (h.downloadPicture) {
    h.downloadPicture(url, std::move(done), std::move(failed));
    // Both callbacks have been moved away by now, so falling through would hand on emptied ones.
    return;
  }
  DownloadPictures::Instance(engine).DownloadPicturesFromUrl(url, std::move(done),
                                                             std::move(failed));
}

void AccountHooks::RefreshGold(engine::Engine& engine) {
  auto& h = Of(engine);
  // Unlike Toast and ArmClose, an unwired refresh is skipped without a log line.
  if (h.refreshGold) h.refreshGold();
}

void AccountHooks::InviteBg(engine::Engine& engine, bool shown) {
  auto& h = Of(engine);
  if (h.showInviteBg) h.showInviteBg(shown);
}

void AccountHooks::OpenUrl(engine::Engine& engine, const std::string& url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    engine.Log("account: not an http or https address: \"" + url + "\"");
    return;
  }
  if (const auto& open = NetConfig::Of(engine).openUrl) {
    open(url);
  } else {
    Of(engine).Missing(engine, "browser");
  }
}

}  // namespace game
