// The transport of the game's server requests.
//
// SendPost starts one exchange as a step routine of the NetworkCommunication component and
// returns at once. With a form it is a POST carrying the fields as a URL-encoded body (sent
// with chunked transfer encoding) and the headers "APP", "Token", "languageCode" and
// "appVersion" in that order; without a form it is a plain GET without those headers.
//
// Outcome, exactly one of:
// - a network failure or an HTTP status of 400 or more: `error` with the client's description
//   of the failure (not the body);
// - an answer that is not a JSON object with an integer "code": no callback (reported);
// - code 9: the shared message panel shows the answer's "msg" with the button "Ok", no close
//   button, and OK quits the application; the title is the localized "Sorry"; no callback;
// - otherwise `success` with the answer text.
//
// The exchanges run in one HttpClient kept in the engine's registry and polled once per frame
// by the engine's "http" frame service (before input); callbacks are called on the main
// thread from the component's routine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "game/net/http_client.h"
#include "protocol/form.h"

namespace game {

// The outcome handed to a callback: the requested address and, on success, the complete
// answer text or, on failure, the HTTP client's description of the error.
struct WWWPostResult {
  std::string Url;
  std::string Data;
};

class NetworkCommunication : public engine::SceneSingleton<NetworkCommunication> {
 public:
  using SuccessCallback = std::function<void(WWWPostResult)>;
  using ErrorCallback = std::function<void(WWWPostResult)>;

  // Drops the exchange SendPost started: its transfer stops at once (what is not sent yet
  // never is, the connection closes, an answer on its way is never read) and neither callback
  // runs. May be called at any time, also after the exchange ended.
  using Cancel = std::function<void()>;

  Cancel SendPost(std::string url, std::optional<protocol::FormFields> form,
                  SuccessCallback success, ErrorCallback error);

  // One exchange in flight (defined in the implementation).
  struct Exchange;

  // The client shared by every NetworkCommunication of the engine; the first call adds the
  // "http" frame service that polls it.
  static HttpClient& Client(engine::Engine& engine);

  // The header values of a POST, in order: "APP", "Token", "languageCode", "appVersion".
  static std::vector<std::pair<std::string, std::string>> Headers(engine::Engine& engine);

 private:
  engine::Routine WWWSendPost(std::string url, std::optional<protocol::FormFields> form,
                              SuccessCallback success, ErrorCallback error,
                              std::shared_ptr<Exchange> exchange);
  void ShowQuitMessage(const std::string& msg);
};

// 0 (`SupportedLanguage::ChineseTraditional`) when the localization table's current language
// is named exactly "Chinese", else 1 (`SupportedLanguage::English`).
int CurrentLanguageCode(engine::Engine& engine);

}  // namespace game
