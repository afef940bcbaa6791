/*
 * Runs the social login from the button to the rebuilt board. FacebookLogin opens the provider's
 * dialog, OnLoginDialogEnded asks for the profile, OnProfile picks out the account, and SendLogin
 * sends it and repeats the start-up requests one by one. The waiting panel goes up at the start
 * and comes down either in ShowFailure or once the login request has passed. The provider only
 * moves forward through Update, which polls it every frame.
 */
#include "game/platform/fb_manager.h"

#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/localization.h"
#include "engine/weak.h"
#include "game/account/account_hooks.h"
#include "game/core/controller.h"
#include "game/net/communication_center.h"
#include "game/net/reminder.h"
#include "game/net/request_center.h"
#include "game/platform/fb_manager_browser.h"

namespace game {

namespace {

// The text of `object`.`name` when it is a text; "" otherwise.
std::string TextOf(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return "";
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

SocialLoginProvider& FBManager::Provider() {
  if (!provider) provider = std::make_shared<BrowserLoginProvider>(engine());
  return *provider;
}

void FBManager::Awake() {
  SceneSingleton<FBManager>::Awake();
  gameObject().DontDestroyOnLoad();
}

void FBManager::Start() {
  if (!initialised_) {
    initialised_ = true;
    Provider().Init();
  }
}

void FBManager::Update() {
  // Uses the field and not Provider(), so polling alone never creates a provider.
  if (provider) provider->Poll();
}

void FBManager::FacebookLogin() {
  ++loginRequests;
  CommunicationCenter::Instance(engine()).ShowWaitPanel();
  // The dialog may end many frames later, when this manager may be gone; the callback then does
  // nothing.
  const engine::WeakRef<FBManager> self(this);
  Provider().LogIn({"public_profile", "email"}, [self] {
    if (FBManager* m = self.get()) m->OnLoginDialogEnded();
  });
}

void FBManager::OnLoginDialogEnded() {
  if (!Provider().IsLoggedIn()) {
    ShowFailure();
    return;
  }
  const engine::WeakRef<FBManager> self(this);
  Provider().GraphRequest("me?fields=id,name,picture", [self](std::string raw) {
    if (FBManager* m = self.get()) m->OnProfile(raw);
  });
}

void FBManager::OnProfile(const std::string& raw) {
  // A failed request arrives as an empty text, which parses to a discarded value, gives no id and
  // so ends in ShowFailure.
  const auto me = nlohmann::json::parse(raw, nullptr, false);
  const std::string id = TextOf(me, "id");
  if (id.empty()) {
    engine().Log("social login: the profile has no account id");
    ShowFailure();
    return;
  }
  std::string url;
  if (me.is_object() && me.contains("picture") && me["picture"].is_object()) {
    // The address sits at picture.data.url. If any level is missing the url stays empty and the
    // login goes on, as it does without a name; only the id is required.
    url = TextOf(me["picture"].value("data", nlohmann::json::object()), "url");
  }
  // A new login replaces one whose request the server has not accepted yet.
  sending_.Stop();
  sending_ = StartCoroutine(SendLogin(id, TextOf(me, "name"), url, "1"));
}

void FBManager::ShowFailure() {
  auto& texts = engine().Service<engine::Localization>();
  auto& center = CommunicationCenter::Instance(engine());
  Reminder* panel = ReminderProxy::Instance(engine()).reminder.get();
  // Falls back to the center's own panel when the proxy has none.
  if (!panel) panel = center.reminderPanel.get();
  if (panel) {
    panel->Show(texts.Get("Login to facebook failed"), nullptr, "Ok", false, nullptr);
    panel->ShowTitle(texts.Get("Sorry"));
  } else {
    engine().Log("social login failed, and there is no message panel to say so");
  }
  center.HideWaitPanel();
}

engine::Routine FBManager::SendLogin(std::string id, std::string name, std::string imageUrl,
                                     std::string type) {
  // The proof of the login that gave this profile.
  const std::string proof = Provider().AccessToken();
  RequestCenter& center = RequestCenter::Of(engine());
  const RequestCenter* c = &center;
  // Builds a wait that ends on any state but Communicating, so a start-up request that failed does
  // not hold up the ones after it.
  auto settled = [c](Operation operation) {
    return std::function<bool()>(
        [c, operation] { return c->State(operation) != CommunicateState::Communicating; });
  };

  center.SendLoginEventToServer(id, name, imageUrl, type, proof);
  const std::function<bool()> loggedIn = center.PassedWait(Operation::SendLoginEventToServer);
  // The waiting panel stays up until this holds. A newer login stops the routine during the wait,
  // so the lines below then never run for the old one.
  co_await engine::until(loggedIn);
  CommunicationCenter::Instance(engine()).HideWaitPanel();
  AccountHooks::Toast(engine(), engine().Service<engine::Localization>().Get("LoginSuccessful"));
  isLoginSuccess = true;

  // The start-up requests again, each after the previous one has been answered.
  for (const Operation operation :
       {Operation::SendAppStartEventToServer, Operation::GetUserGameInfoEventToServer,
        Operation::GetUserSpeedInfoEventToServer, Operation::GetClawMachineInfoEventToServer}) {
    switch (operation) {
      case Operation::SendAppStartEventToServer:
        center.SendAppStartEventToServer();
        break;
      case Operation::GetUserGameInfoEventToServer:
        center.GetUserGameInfoEventToServer();
        break;
      case Operation::GetUserSpeedInfoEventToServer:
        center.GetUserSpeedInfoEventToServer();
        break;
      // Stands for GetClawMachineInfoEventToServer, the one operation left in the list. An
      // operation added to the list needs its own case, or this branch would send the wrong
      // request and then wait on the new operation's state.
      default:
        center.GetClawMachineInfoEventToServer();
        break;
    }
    const std::function<bool()> answered = settled(operation);
    co_await engine::until(answered);
  }

  if (Controller* controller = Controller::Existing(engine());
      controller && !controller->destroyed()) {
    // Runs after all four answers, so the board is rebuilt from whatever they brought.
    controller->ResetGame();
  } else {
    engine().Log("social login: no game controller to rebuild the board");
  }
}

}  // namespace game
