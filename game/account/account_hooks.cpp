#include "game/account/account_hooks.h"

#include <utility>

#include "game/net/net_config.h"

namespace game {

void AccountHooks::Missing(engine::Engine& engine, const char* what) {
  if (reported_.insert(what).second) engine.Log(std::string("account: no ") + what + " is wired");
}

void AccountHooks::Toast(engine::Engine& engine, const std::string& text) {
  auto& h = Of(engine);
  if (h.showPopUps) {
    h.showPopUps(text);
  } else {
    h.Missing(engine, "toast");
  }
}

void AccountHooks::Click(engine::Engine& engine) {
  auto& h = Of(engine);
  if (h.clickSound) h.clickSound();
}

void AccountHooks::Copy(engine::Engine& engine, const std::string& text) {
  auto& h = Of(engine);
  if (h.copyText) {
    h.copyText(text, text);
  } else {
    h.Missing(engine, "clipboard");
  }
}

void AccountHooks::Share(engine::Engine& engine, const std::string& title,
                         const std::string& text) {
  auto& h = Of(engine);
  if (h.shareAction) {
    h.shareAction(title, text);
  } else {
    h.Missing(engine, "share dialog");
  }
}

void AccountHooks::Download(engine::Engine& engine, const std::string& url, PictureDone done,
                            PictureFailed failed) {
  auto& h = Of(engine);
  if (h.downloadPicture) {
    h.downloadPicture(url, std::move(done), std::move(failed));
    return;
  }
  h.Missing(engine, "picture download");
  if (failed) failed();
}

void AccountHooks::RefreshGold(engine::Engine& engine) {
  auto& h = Of(engine);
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
