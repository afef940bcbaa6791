/*
 * Carries a server request from its form fields to its callback. SendPost creates an Exchange and
 * starts WWWSendPost, which hands the request to the shared HttpClient and waits. The client's
 * completion function puts the response into the Exchange; the routine then wakes and sorts it
 * into failure, unreadable answer, quit message or success. The Exchange is also where a cancel
 * meets the routine, and its flags decide whether a transfer still has to be stopped.
 */
#include "game/net/network_communication.h"

#include <memory>

#include "engine/localization.h"
#include "game/net/net_config.h"
#include "game/net/reminder.h"
#include "protocol/answer.h"

namespace game {

// One exchange of SendPost: its transfer, its answer once there, and whether it was dropped.
struct NetworkCommunication::Exchange {
  engine::Engine* engine = nullptr;
  HttpClient::Id id = 0;
  bool started = false;
  bool cancelled = false;
  std::optional<HttpResponse> result;

  // Stops the transfer unless it has ended.
  void Drop() {
    // Clearing `started` makes a second call harmless, which matters because both the cancel
    // function and the guard call this. The client is looked up, not created, so a drop after the
    // client is gone does nothing.
    if (started && !result) {
      if (auto* client = engine->FindService<HttpClient>()) client->Cancel(id);
    }
    started = false;
  }
};

namespace {

// Cancels the exchange when the routine that waits for it is dropped.
struct ExchangeGuard {
  std::shared_ptr<NetworkCommunication::Exchange> exchange;
  ~ExchangeGuard() {
    if (exchange) exchange->Drop();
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
  // Read anew for each POST, so a token stored by one answer goes out with the next request.
  const NetConfig& config = NetConfig::Of(engine);
  return {{"APP", config.app},
          {"Token", config.Token},
          {"languageCode", std::to_string(CurrentLanguageCode(engine))},
          {"appVersion", engine.version()}};
}

NetworkCommunication::Cancel NetworkCommunication::SendPost(
    std::string url, std::optional<protocol::FormFields> form, SuccessCallback success,
    ErrorCallback error) {
  auto exchange = std::make_shared<Exchange>();
  exchange->engine = &engine();
  StartCoroutine(
      WWWSendPost(std::move(url), std::move(form), std::move(success), std::move(error), exchange));
  // The returned function holds no ownership: once the routine has released the exchange, lock()
  // fails and a late cancel does nothing.
  const std::weak_ptr<Exchange> weak = exchange;
  return [weak] {
    if (auto e = weak.lock()) {
      e->cancelled = true;
      e->Drop();
    }
  };
}

HttpClient& NetworkCommunication::Client(engine::Engine& engine) {
  // The name check keeps the poll from being registered twice, however often this is called.
  if (!engine.HasFrameService("http")) {
    engine.AddFrameService("http", engine::FramePoint::BeforeInput, [&engine] {
      if (auto* client = engine.FindService<HttpClient>()) client->Poll();
    });
  }
  return engine.Service<HttpClient>();
}

engine::Routine NetworkCommunication::WWWSendPost(std::string url,
                                                  std::optional<protocol::FormFields> form,
                                                  SuccessCallback success, ErrorCallback error,
                                                  std::shared_ptr<Exchange> exchange) {
  // A cancel that comes before the routine's first step ends here, before a request is built.
  if (exchange->cancelled) co_return;
  HttpRequest request;
  request.url = url;
  // The presence of the form decides, not its content: an empty form is still sent as a POST with
  // the headers.
  if (form) {
    request.post = true;
    request.body = protocol::EncodeForm(*form);
    request.headers = Headers(engine());
  }
  ExchangeGuard guard{exchange};
  // The client gets only a weak reference, so a response that arrives after the routine was
  // dropped is discarded.
  const std::weak_ptr<Exchange> slot = exchange;
  exchange->id = Client(engine()).Start(std::move(request), [slot](HttpResponse r) {
    if (auto e = slot.lock()) e->result = std::move(r);
  });
  exchange->started = true;
  // The awaiter is a named local: temporaries with destructors inside a co_await expression
  // are not safe with every compiler.
  auto finished = engine::until([exchange] { return exchange->result || exchange->cancelled; });
  co_await finished;
  if (exchange->cancelled) co_return;

  // Moving the response out leaves the optional filled, so the guard's Drop still sees an ended
  // transfer and cancels nothing.
  HttpResponse response = std::move(*exchange->result);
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
  // Tested before the success callback, so callers never receive an answer with this code.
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
  // The action captures the engine and not this component, which may be gone by the time OK is
  // pressed.
  engine::Engine* owner = &engine();
  panel->Show(
      msg, [owner] { owner->Quit(); }, "Ok", false, nullptr);
  // Show leaves the title alone, so without this line the title of an earlier message would stay.
  panel->ShowTitle(engine().Service<engine::Localization>().Get("Sorry"));
}

}  // namespace game
