#include "game/net/network_communication.h"

#include <memory>

#include "engine/localization.h"
#include "game/net/net_config.h"
#include "game/net/reminder.h"
#include "protocol/answer.h"

namespace game {
namespace {

// Cancels the exchange when the routine that waits for it is dropped.
struct ExchangeGuard {
  engine::Engine* engine = nullptr;
  HttpClient::Id id = 0;
  std::shared_ptr<std::optional<HttpResponse>> result;
  ~ExchangeGuard() {
    if (engine && result && !result->has_value()) {
      if (auto* client = engine->FindService<HttpClient>()) client->Cancel(id);
    }
  }
};

}  // namespace

int CurrentLanguageCode(engine::Engine& engine) {
  return engine.Service<engine::Localization>().currentLanguage() == engine::Localization::kChinese
             ? 0
             : 1;
}

std::vector<std::pair<std::string, std::string>> NetworkCommunication::Headers(
    engine::Engine& engine) {
  const NetConfig& config = NetConfig::Of(engine);
  return {{"APP", config.app},
          {"Token", config.Token},
          {"languageCode", std::to_string(CurrentLanguageCode(engine))},
          {"appVersion", engine.version()}};
}

void NetworkCommunication::SendPost(std::string url, std::optional<protocol::FormFields> form,
                                    SuccessCallback success, ErrorCallback error) {
  StartCoroutine(
      WWWSendPost(std::move(url), std::move(form), std::move(success), std::move(error)));
}

HttpClient& NetworkCommunication::Client(engine::Engine& engine) {
  if (!engine.HasFrameService("http")) {
    engine.AddFrameService("http", engine::FramePoint::BeforeInput, [&engine] {
      if (auto* client = engine.FindService<HttpClient>()) client->Poll();
    });
  }
  return engine.Service<HttpClient>();
}

engine::Routine NetworkCommunication::WWWSendPost(std::string url,
                                                  std::optional<protocol::FormFields> form,
                                                  SuccessCallback success, ErrorCallback error) {
  HttpRequest request;
  request.url = url;
  if (form) {
    request.post = true;
    request.body = protocol::EncodeForm(*form);
    request.headers = Headers(engine());
  }
  ExchangeGuard guard;
  guard.engine = &engine();
  guard.result = std::make_shared<std::optional<HttpResponse>>();
  guard.id = Client(engine()).Start(
      std::move(request), [slot = guard.result](HttpResponse r) { *slot = std::move(r); });
  // The awaiter is a named local: temporaries with destructors inside a co_await expression
  // are not safe with every compiler.
  auto finished = engine::until([slot = guard.result] { return slot->has_value(); });
  co_await finished;

  HttpResponse response = std::move(**guard.result);
  if (!response.ok()) {
    if (error) error(WWWPostResult{url, response.error});
    co_return;
  }
  std::string why;
  const std::optional<protocol::Answer> answer = protocol::ParseAnswer(response.body, &why);
  if (!answer) {
    engine().Log("unreadable answer from " + url + ": " + why);
    co_return;
  }
  if (answer->code == protocol::kQuitCode) {
    ShowQuitMessage(answer->msg);
    co_return;
  }
  if (success) success(WWWPostResult{url, std::move(response.body)});
}

void NetworkCommunication::ShowQuitMessage(const std::string& msg) {
  Reminder* panel = ReminderProxy::Instance(engine()).reminder.get();
  if (!panel) {
    engine().Log("the server ended the session (\"" + msg + "\"), but there is no message panel");
    return;
  }
  engine::Engine* owner = &engine();
  panel->Show(
      msg, [owner] { owner->Quit(); }, "Ok", false, nullptr);
  panel->ShowTitle(engine().Service<engine::Localization>().Get("Sorry"));
}

}  // namespace game
