// The frame every server operation runs in: its state property, the shared waiting panel, a
// 20-second time-out in real time with a retry that repeats the very same request, the
// handling of transport errors, and the shared message panel through which every failure
// reaches the player.
//
// An operation of CommunicationCenter uses it in a few lines:
//
//   void CommunicationCenter::UseSpeedEventToServer(std::string uuid, int type) {
//     Run({.operation = Operation::UseSpeedEventToServer,
//          .state = &UseSpeedEventToServerState,
//          .retry = [this, uuid, type] { UseSpeedEventToServer(uuid, type); },
//          .request = protocol::ToJson(protocol::UseSpeedRequest{Uid(), uuid, type}),
//          .onAnswer = [this](const protocol::Answer& a, const Action& retry) {
//            if (a.code == 1) UseSpeedEventToServerState = CommunicateState::Passed;
//            else if (a.code == 0) ShowPlainMessage(a.msg);
//            else ShowRetryMessage(a.msg, retry);
//          }});
//   }
//
// The answer handler is called only for the current attempt (never after its time-out, never
// for code 9) after the waiting panel was hidden and the timer destroyed. An exception thrown
// by it (e.g. a "data" member the operation needs is missing) ends the handling without a
// message and is reported; the state is left as the handler left it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object.h"
#include "engine/scene_helpers.h"
#include "engine/weak.h"
#include "game/net/operation.h"
#include "game/net/request_center.h"
#include "protocol/answer.h"
#include "protocol/form.h"

namespace game {

class CommunicationCenter;
class Reminder;

// The language code sent with requests.
enum class SupportedLanguage : int { ChineseTraditional = 0, English = 1 };

// The values of the login request's "tptype".
enum class ThirdPartyAccountType : int { Facebook = 1, GooglePlus = 2, Line = 3, WeChat = 4 };

enum class LoginType : int { Login = 0, Rebinding = 1 };

// How one operation's frame differs from the others.
struct FrameRow {
  Operation operation;
  // The operation's path (OperationPath).
  std::string_view path;
  // The waiting panel is shown when the operation starts.
  bool waitPanelAtStart = true;
  // The waiting panel is hidden when the time-out fires. Where not, the panel stays up behind
  // the time-out message, and a transport error hides it even for an attempt that timed out.
  bool hidePanelAtTimeout = true;
  // A transport error shows the plain message (no retry) instead of the retry message.
  bool plainMessageOnTransportError = false;
};

// One row per framed operation.
const std::vector<FrameRow>& FrameTable();
// The row of `operation`, or nullptr for the two operations sent outside the frame.
const FrameRow* FindFrameRow(Operation operation);

// The title set after a message.
enum class MessageTitle {
  Sorry,     // the localized "Sorry"
  OK,        // the localized "OK"
  Convert,   // the localized "Convert"
  Unchanged  // the title of the message before
};

// The frame, as the base of CommunicationCenter (which adds the state properties, the members
// the operations fill and the operations themselves).
class RequestFrameHost : public engine::SceneSingleton<CommunicationCenter> {
 public:
  using Action = std::function<void()>;
  using AnswerHandler = std::function<void(const protocol::Answer& answer, const Action& retry)>;

  static constexpr float kTimeoutSeconds = 20.0f;

  // The message panel of the operations' messages; set in the scene.
  engine::WeakRef<Reminder> reminderPanel;
  // The full-screen waiting panel; set in the scene.
  engine::WeakRef<engine::GameObject> waitPanel;

  struct Call {
    // The operation; its row of FrameTable() gives the path and the frame's differences.
    Operation operation = Operation::SendAppStartEventToServer;
    // The operation's state property.
    CommunicateState* state = nullptr;
    // Calls the operation again with the same arguments (the same "uuid" included).
    Action retry;
    // The request object, encrypted into "param".
    nlohmann::ordered_json request;
    // Plain fields sent before "param" (the start-up's "device").
    protocol::FormFields plainFieldsFirst;
    AnswerHandler onAnswer;
    // Called when the attempt ends without an answer for `onAnswer`: its time-out, a transport
    // error or an unreadable answer (may be empty).
    Action onFailed;
    // At the time-out the exchange itself is dropped, not only its answer ignored: what has
    // not been sent by then (no connection yet, a TLS handshake the server never finished)
    // never is, and the connection closes, so a request held up on its way cannot reach the
    // server after the newer one that replaces it (the save, which carries no identifier the
    // server could order saves by).
    bool cancelAtTimeout = false;
  };

  // Starts one attempt of a framed operation. An operation without a row of FrameTable() is
  // reported and ignored.
  void Run(Call call);

  // Sends an operation outside the frame: no waiting panel, no timer, no messages; transport
  // errors are ignored; `onAnswer` (may be empty) gets every answer the transport passes on.
  void RunUnframed(std::string_view path, const nlohmann::ordered_json& request,
                   std::function<void(const protocol::Answer&)> onAnswer);

  // ---- the messages (each one Show followed by the title) ----
  // The text, OK runs `retry`, the localized "Retry", no close button.
  void ShowRetryMessage(const std::string& text, Action retry,
                        MessageTitle title = MessageTitle::Sorry);
  // The text, no OK action, "Ok", no close button.
  void ShowPlainMessage(const std::string& text, MessageTitle title = MessageTitle::Sorry);
  // The text, OK starts the social login, the localized "LogIn", a close button without action.
  void ShowLoginPrompt(const std::string& text);
  // The text, OK opens `updateUrl` (http or https only) twice and quits, "Update", no close.
  void ShowUpdatePrompt(const std::string& text, const std::string& updateUrl);

  void ShowWaitPanel();
  void HideWaitPanel();

  // 0 when the localization table's current language is named exactly "Chinese", else 1.
  int GetCurLanguage() const;
  static int GetCurLanguage(engine::Engine& engine);

  // The full address of `path` on the configured server.
  std::string Address(std::string_view path) const;

 private:
  void SetTitle(MessageTitle title);
};

// A new random request identifier in the standard 36-character form (version 4), drawn from
// the system's secure random source (protocol/guid.h), never from the engine's seeded
// generator: identifiers of different players and runs must not repeat.
std::string NewGuid();
std::string NewGuid(engine::Engine& engine);

}  // namespace game
