/*
 * Posts server operations as encrypted forms and turns what comes back into callbacks, log lines
 * or messages on the shared panel. Run reads the operation's row, encrypts the request, starts a
 * timer and posts; the answer, a transport error and the time-out then compete to end the attempt.
 * The timer settles it: the first to arrive either destroys it or marks it as timed out, and the
 * others check for that. A retry goes back through the operation itself and so gets a new context
 * and timer. RunUnframed shares only the encryption, the posting and the parsing.
 */
#include "game/net/request_frame.h"

#include <cstdio>
#include <memory>

#include "engine/localization.h"
#include "game/core/controller.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "game/net/network_communication.h"
#include "game/net/reminder.h"
#include "game/net/timeout_timer.h"
#include "protocol/aes_encryption.h"
#include "protocol/guid.h"
#include "protocol/network_url.h"
#include "protocol/requests.h"

namespace game {
namespace {

// The addresses a prompt may open: http and https only.
bool IsWebAddress(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

// Getting a pointer is not enough: the component or its game object may already be marked
// destroyed. The exchange callbacks ask this before they read IsTimeout, so false must mean that
// the timer can be dereferenced.
bool Gone(const engine::WeakRef<TimeoutTimer>& timer) {
  const TimeoutTimer* t = timer.get();
  return t == nullptr || t->destroyed() || t->gameObject().destroyed();
}

// The defaults are the common frame: panel shown at the start, hidden at the time-out, and a retry
// message on a transport error. A row spells out flags only up to the last one that differs, so
// SendInviteEventToServer needs all three.
FrameRow Row(Operation operation, bool waitPanelAtStart = true, bool hidePanelAtTimeout = true,
             bool plainMessageOnTransportError = false) {
  return {operation, OperationPath(operation), waitPanelAtStart, hidePanelAtTimeout,
          plainMessageOnTransportError};
}

}  // namespace

// Built on the first call and constant from then on, so the row pointers that FindFrameRow hands
// out stay valid. GetCountrysFormServer and SendAppsFlyerInfoEventToServer have no row; a new
// framed operation needs one, or Run refuses it.
const std::vector<FrameRow>& FrameTable() {
  using O = Operation;
  // operation, waiting panel at start, panel hidden at time-out, plain message on error
  static const std::vector<FrameRow> kTable = {
      Row(O::SendAppStartEventToServer),
      Row(O::SendLoginEventToServer, true, false),
      Row(O::GetUserGameInfoEventToServer),
      Row(O::SaveUserGameInfoEventToServer, false),
      Row(O::UpdateLevelEventToServer),
      Row(O::GetUserSpeedInfoEventToServer),
      Row(O::UseSpeedEventToServer),
      Row(O::GETFlyBoxTIMEEventToServer),
      Row(O::FlyBoxRewardEventToServer),
      Row(O::GetTurnTableInfoEventToServer),
      Row(O::SendTurnTableEventToServer),
      Row(O::GetSingInInfoEventToServer, false),
      Row(O::SingInEventToServer),
      Row(O::GetTaskInfoEventToServer, true, false),
      Row(O::GetTaskRewardEventToServer, true, false),
      Row(O::GetWatchVideInfoEventToServer, true, false),
      Row(O::GetWatchVideFreeRewardEventToServer, true, false),
      Row(O::GetClawMachineInfoEventToServer),
      Row(O::UseClawMachineEventToServer),
      Row(O::GetConversionInfoEventToServer),
      Row(O::SendConversionEventToServer),
      Row(O::SendConversionRecordsEventToServer),
      Row(O::GetBanaceOfPaymentsInfoEventToServer),
      Row(O::MyWalletEventToServer),
      Row(O::GetInviteInfoEventToServer),
      Row(O::SendInviteEventToServer, true, false, true),
      Row(O::GetContactUrlInfoEventToServer),
  };
  return kTable;
}

const FrameRow* FindFrameRow(Operation operation) {
  for (const FrameRow& row : FrameTable()) {
    if (row.operation == operation) return &row;
  }
  return nullptr;
}

int RequestFrameHost::GetCurLanguage(engine::Engine& engine) {
  return CurrentLanguageCode(engine);
}

int RequestFrameHost::GetCurLanguage() const {
  return CurrentLanguageCode(engine());
}

std::string RequestFrameHost::Address(std::string_view path) const {
  return NetConfig::Of(engine()).protocol.Address(path);
}

void RequestFrameHost::ShowWaitPanel() {
  // Without a panel in the scene, showing and hiding do nothing and the operation goes on as
  // usual.
  if (engine::GameObject* panel = waitPanel.get()) panel->SetActive(true);
}

void RequestFrameHost::HideWaitPanel() {
  if (engine::GameObject* panel = waitPanel.get()) panel->SetActive(false);
}

void RequestFrameHost::Run(Call call) {
  const FrameRow* row = FindFrameRow(call.operation);
  // Refused before anything is touched: the state keeps its old value and no panel, timer or
  // message appears.
  if (!row) {
    engine().Log("no request frame for the operation \"" +
                 std::string(OperationName(call.operation)) + "\"");
    return;
  }
  // 1. The context of this call: its arguments live on in `retry`.
  auto context = std::make_shared<Call>(std::move(call));
  // 2.-3.
  if (row->waitPanelAtStart) ShowWaitPanel();
  // A retry comes through here as well, so a Passed or NotPassed left by an earlier attempt is
  // cleared before the new request is sent.
  if (context->state) *context->state = CommunicateState::Communicating;
  // 4. The request and its form.
  protocol::FormFields form;
  try {
    form = protocol::RequestForm(NetConfig::Of(engine()).protocol.aesKey, context->request,
                                 context->plainFieldsFirst);
  } catch (const protocol::CodecError& e) {
    engine().Log(std::string(OperationName(row->operation)) +
                 ": cannot encrypt the request: " + e.what());
    // No timer runs yet and nothing was sent, so no later callback would take the waiting panel
    // down.
    HideWaitPanel();
    ShowPlainMessage(e.what());
    return;
  }
  // 5.-7. The retry action and the timer of this attempt.
  // The retry may be pressed long after this call: it does nothing once the center is gone.
  const engine::WeakRef<RequestFrameHost> self(this);
  // Holds its own copy of the operation's retry, because the message panel may keep this action
  // after the context is released.
  const Action retry = [self, again = context->retry] {
    if (self.alive() && again) again();
  };
  TimeoutTimer* timer = TimeoutTimer::CreateTimeoutTimer(engine());
  const engine::WeakRef<TimeoutTimer> timerRef(timer);
  timer->ShowReminderWhenTimeout = true;
  const bool hideAtTimeout = row->hidePanelAtTimeout;
  // Filled once the exchange has started, below.
  auto cancel = std::make_shared<NetworkCommunication::Cancel>();
  // Copied out with hideAtTimeout, so that the time-out callback needs neither the row nor the
  // context.
  const bool cancelAtTimeout = context->cancelAtTimeout;
  // Runs after the timer has put up its message. `cancel` is shared because this callback is made
  // before SendPost returns the function to store in it; the test of *cancel covers the time when
  // it is still empty.
  timer->TimeoutCallback = [self, hideAtTimeout, failed = context->onFailed, cancel,
                            cancelAtTimeout] {
    RequestFrameHost* host = self.get();
    if (!host) return;
    if (cancelAtTimeout && *cancel) (*cancel)();
    if (hideAtTimeout) host->HideWaitPanel();
    if (failed) failed();
  };
  // The retry builds a timer of its own, so only the old one is destroyed here. From then on Gone
  // is true for the old attempt, and a late answer to it is still ignored while the new one runs.
  // With the centre gone the retry does nothing, but the timer is removed all the same.
  timer->TimeoutRetryCallback = [retry, timerRef] {
    retry();
    if (TimeoutTimer* t = timerRef.get()) t->Destroy();
  };
  timer->ReminderPanel = reminderPanel;
  timer->StartTiming(kTimeoutSeconds);

  // 8. The exchange.
  auto onSuccess = [self, timerRef, context, retry](WWWPostResult result) {
    RequestFrameHost* host = self.get();
    // With the 20-second limit, an answer after 21 seconds stops here: the state stays
    // Communicating and only a retry's own answer can change it.
    if (!host || Gone(timerRef) || timerRef->IsTimeout) return;  // a timed-out attempt
    // The panel and the timer go before the handler runs. If the handler started another operation
    // first, this would hide the waiting panel that operation had just shown.
    host->HideWaitPanel();
    timerRef->StopTimingAndDestroy();
    std::string why;
    const std::optional<protocol::Answer> answer = protocol::ParseAnswer(result.Data, &why);
    if (!answer) {
      host->engine().Log(std::string(OperationName(context->operation)) +
                         ": unreadable answer: " + why);
      if (context->onFailed) context->onFailed();
      return;
    }
    if (!context->onAnswer) return;
    // The handler reads members of the answer that may be missing. Catching here keeps such an
    // exception out of the networking code that called back; what the handler changed before it
    // threw stays changed.
    try {
      context->onAnswer(*answer, retry);
    } catch (const std::exception& e) {
      host->engine().Log(std::string(OperationName(context->operation)) +
                         ": unusable answer: " + e.what());
    }
  };
  // True for the rows that leave the panel up at the time-out. For the others TimeoutCallback has
  // already hidden it.
  const bool hideFirst = !row->hidePanelAtTimeout;
  const bool plainOnError = row->plainMessageOnTransportError;
  auto onError = [self, timerRef, retry, hideFirst, plainOnError,
                  failed = context->onFailed](WWWPostResult result) {
    RequestFrameHost* host = self.get();
    if (!host) return;
    // For a login that timed out after 20 seconds and whose connection fails at 25, this takes the
    // panel down, and the check below then ends the handling without a second message.
    if (hideFirst) host->HideWaitPanel();
    // The time-out has already called onFailed and shown its own message; going on would repeat
    // both.
    if (Gone(timerRef) || timerRef->IsTimeout) return;
    host->HideWaitPanel();
    timerRef->StopTimingAndDestroy();
    if (failed) failed();
    if (plainOnError) {
      host->ShowPlainMessage(result.Data);
    } else {
      host->ShowRetryMessage(result.Data, retry);
    }
  };
  *cancel = NetworkCommunication::Instance(engine()).SendPost(
      Address(row->path), std::move(form), std::move(onSuccess), std::move(onError));
}

// The caller learns of success only through `onAnswer`: a failed encryption is just logged, and an
// unreadable answer is dropped without a log line.
void RequestFrameHost::RunUnframed(std::string_view path, const nlohmann::ordered_json& request,
                                   std::function<void(const protocol::Answer&)> onAnswer) {
  protocol::FormFields form;
  try {
    form = protocol::RequestForm(NetConfig::Of(engine()).protocol.aesKey, request);
  } catch (const protocol::CodecError& e) {
    engine().Log(std::string(path) + ": cannot encrypt the request: " + e.what());
    return;
  }
  const engine::WeakRef<RequestFrameHost> self(this);
  auto onSuccess = [self, onAnswer = std::move(onAnswer)](WWWPostResult result) {
    RequestFrameHost* host = self.get();
    if (!host || !onAnswer) return;
    if (const auto answer = protocol::ParseAnswer(result.Data)) {
      try {
        onAnswer(*answer);
      } catch (const std::exception& e) {
        host->engine().Log(result.Url + ": unusable answer: " + e.what());
      }
    }
  };
  // The null error handler is what makes transport errors pass unnoticed, and the function to
  // cancel the exchange is not kept, as there is no time-out to use it.
  NetworkCommunication::Instance(engine()).SendPost(Address(path), std::move(form),
                                                    std::move(onSuccess), nullptr);
}

// Called after Show, which takes no title of its own. Unchanged deliberately sets nothing.
void RequestFrameHost::SetTitle(MessageTitle title) {
  Reminder* panel = reminderPanel.get();
  if (!panel) return;
  const auto& texts = engine().Service<engine::Localization>();
  switch (title) {
    case MessageTitle::Sorry:
      panel->ShowTitle(texts.Get("Sorry"));
      break;
    case MessageTitle::OK:
      panel->ShowTitle(texts.Get("OK"));
      break;
    case MessageTitle::Convert:
      panel->ShowTitle(texts.Get("Convert"));
      break;
    case MessageTitle::Unchanged:
      break;
  }
}

void RequestFrameHost::ShowRetryMessage(const std::string& text, Action retry, MessageTitle title) {
  Reminder* panel = reminderPanel.get();
  // With no panel the text goes to the log and the retry action is dropped, so the operation is
  // not repeated.
  if (!panel) {
    engine().Log("no message panel for: " + text);
    return;
  }
  panel->Show(text, std::move(retry), engine().Service<engine::Localization>().Get("Retry"), false,
              nullptr);
  SetTitle(title);
}

void RequestFrameHost::ShowPlainMessage(const std::string& text, MessageTitle title) {
  Reminder* panel = reminderPanel.get();
  if (!panel) {
    engine().Log("no message panel for: " + text);
    return;
  }
  panel->Show(text, nullptr, "Ok", false, nullptr);
  SetTitle(title);
}

void RequestFrameHost::ShowLoginPrompt(const std::string& text) {
  Reminder* panel = reminderPanel.get();
  if (!panel) {
    engine().Log("no message panel for: " + text);
    return;
  }
  // The button may be pressed long after this call, so the action keeps the engine and not this
  // frame. The controller is looked up at the press, and the login runs as its coroutine,
  // independent of the frame.
  engine::Engine* owner = &engine();
  auto startLogin = [owner] {
    Controller* controller = Controller::Existing(*owner);
    if (!controller || controller->destroyed()) {
      owner->Log("the social login cannot start: there is no game controller");
      return;
    }
    controller->StartCoroutine(controller->LoginSaveGame());
  };
  panel->Show(text, startLogin, engine().Service<engine::Localization>().Get("LogIn"), true,
              nullptr);
  SetTitle(MessageTitle::Sorry);
}

void RequestFrameHost::ShowUpdatePrompt(const std::string& text, const std::string& updateUrl) {
  Reminder* panel = reminderPanel.get();
  if (!panel) {
    engine().Log("no message panel for: " + text);
    return;
  }
  engine::Engine* owner = &engine();
  // The address is captured by value, since the caller's string may be gone when the button is
  // pressed.
  auto update = [owner, updateUrl] {
    if (!IsWebAddress(updateUrl)) {
      owner->Log("the update address is not an http or https address: \"" + updateUrl + "\"");
    } else if (const auto& open = NetConfig::Of(*owner).openUrl) {
      // The address is opened twice in a row, as the store page expects.
      open(updateUrl);
      open(updateUrl);
    } else {
      owner->Log("no browser to open " + updateUrl);
    }
    // Reached on every branch: the game quits even when the address was refused or there is no
    // browser to open it.
    owner->Quit();
  };
  panel->Show(text, update, "Update", false, nullptr);
  SetTitle(MessageTitle::Sorry);
}

std::string NewGuid() {
  return protocol::NewGuid();
}

// The engine is not used, so its seed has no influence. Draw the identifier once and pass it to
// the operation: the retry then repeats it, where a new one would look like a different request.
std::string NewGuid(engine::Engine&) {
  return protocol::NewGuid();
}

}  // namespace game
