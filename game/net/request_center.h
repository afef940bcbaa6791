// The request centre: what a feature of the game sees of the server operations.
//
// Features reach the server only through this interface, never by building requests
// themselves. The game's implementation is CommunicationCenter (communication_center.h), which
// sends each operation to the server in the request frame; unit tests of a feature install a
// stand-in (tests/game/support/fake_request_center.h) so that they need no server. Integration
// tests keep the real CommunicationCenter and the real server.
//
// Using an operation, from a step routine of a feature component:
//
//   RequestCenter& center = RequestCenter::Of(engine());
//   center.SendTurnTableEventToServer(NewGuid());
//   co_await engine::until(center.PassedWait(Operation::SendTurnTableEventToServer));
//   // the records are filled: center.TurnTableId, center.TurnTableRewardNum, ...
//
// Every operation method starts one attempt and returns at once. Its state (State(op), or the
// named field `<Operation>State`) is Communicating from the start until the answer was handled:
// Passed when the server accepted it and the records below (or UserData, as listed at each
// operation) were filled, otherwise it stays Communicating while the request frame shows the
// player a message (retry, time-out, login prompt). NotPassed settles a refusal that no retry
// can change, after its message: UpdateLevelEventToServer and UseSpeedEventToServer on code 0,
// SendInviteEventToServer on any code but 1 (code 2 with the login prompt). A feature that
// waits on one of these waits until the state leaves Communicating and pays only on Passed;
// on the others a feature that gives up waits with its own time-out. SingInEventToServer also
// sets GetSingInInfoEventToServerState to NotPassed when it passes: the week read before is
// out of date. A state is also Communicating before its operation first ran, so read it only
// after starting the operation.
//
// Arguments are copied: a feature may pass temporaries.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/protected.h"
#include "game/net/operation.h"

namespace engine {
class Engine;
}

namespace game {

// The state of one operation. Communicating is also the value of one that never ran.
enum class CommunicateState : int { Communicating = 0, Passed = 1, NotPassed = 2 };

class RequestCenter {
 public:
  RequestCenter() = default;
  RequestCenter(const RequestCenter&) = delete;
  RequestCenter& operator=(const RequestCenter&) = delete;
  virtual ~RequestCenter();

  // The request centre of `engine`: the installed stand-in if there is one, otherwise the
  // scene's CommunicationCenter (created on first use, like every scene singleton).
  static RequestCenter& Of(engine::Engine& engine);
  // Makes `center` the request centre of `engine` until Uninstall; it must outlive that.
  static void Install(engine::Engine& engine, RequestCenter& center);
  // Removes `center` if it is the installed one (otherwise does nothing).
  static void Uninstall(engine::Engine& engine, const RequestCenter& center);

  // ---- states ----
  CommunicateState& State(Operation operation);
  CommunicateState State(Operation operation) const;
  bool Passed(Operation operation) const { return State(operation) == CommunicateState::Passed; }
  // A condition for engine::until: true once `operation` has passed. It keeps a pointer to
  // this centre: wait only while the centre lives (the scene's centre lives as long as the
  // scene of the waiting component).
  std::function<bool()> PassedWait(Operation operation) const;

  // The same states by name, one per operation (State(op) refers to these fields).
  CommunicateState SendAppStartEventToServerState = CommunicateState::Communicating;
  CommunicateState SendLoginEventToServerState = CommunicateState::Communicating;
  CommunicateState GetUserGameInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState SaveUserGameInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState UpdateLevelEventToServerState = CommunicateState::Communicating;
  CommunicateState GetUserSpeedInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState UseSpeedEventToServerState = CommunicateState::Communicating;
  CommunicateState GETFlyBoxTIMEEventToServerState = CommunicateState::Communicating;
  CommunicateState FlyBoxRewardEventToServerState = CommunicateState::Communicating;
  CommunicateState GetCountrysFromServerState = CommunicateState::Communicating;
  CommunicateState SendAppsFlyerInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState GetTurnTableInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState SendTurnTableEventToServerState = CommunicateState::Communicating;
  CommunicateState GetSingInInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState SingInEventToServerState = CommunicateState::Communicating;
  CommunicateState GetTaskInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState GetTaskRewardEventToServerState = CommunicateState::Communicating;
  CommunicateState GetWatchVideInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState GetWatchVideFreeRewardEventToServerState = CommunicateState::Communicating;
  CommunicateState GetClawMachineInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState UseClawMachineEventToServerState = CommunicateState::Communicating;
  CommunicateState GetConversionInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState SendConversionEventToServerState = CommunicateState::Communicating;
  CommunicateState SendConversionRecordsEventToServerState = CommunicateState::Communicating;
  CommunicateState GetBanaceOfPaymentsInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState MyWalletEventToServerState = CommunicateState::Communicating;
  CommunicateState GetInviteInfoEventToServerState = CommunicateState::Communicating;
  CommunicateState SendInviteEventToServerState = CommunicateState::Communicating;
  CommunicateState GetContactUrlInfoEventToServerState = CommunicateState::Communicating;

  // ---- the records the operations fill here (the others go to UserData) ----
  // GETFlyBoxTIMEEventToServer: seconds until the next flying gift (0 while asking).
  int FLYBOXTIME = 0;
  // GetTurnTableInfoEventToServer and SendTurnTableEventToServer: spins used and allowed today.
  int luckyCount = 0;
  int luckyRoundDiskCount = 40;
  // SendTurnTableEventToServer: the answer's message and the slot won.
  std::string TurnTableMsg;
  int TurnTableId = 0;
  int TurnTableType = 0;
  int TurnTableRewardNum = 0;
  // SendInviteEventToServer: the reward of the invitation.
  int InviteReward = 0;
  // GetTaskRewardEventToServer: the answer's message.
  std::string GetTaskRewardMsg;
  // GetWatchVideFreeRewardEventToServer: the answer's message.
  std::string GetFreeGoldMsg;
  // The install-attribution text last received.
  std::string conversionData;
  // UseClawMachineEventToServer: the level of the car caught.
  engine::ProtectedInt ClawMachineCar = 1;

  // ---- the operations ----
  // Start-up: fills UserData's isNewUser, UserInfo (the player record), boxNum,
  // isViewExchange and AccountState.
  virtual void SendAppStartEventToServer() = 0;
  // type: the account kind as text, "1" for Facebook. proof: the identity provider's signed
  // proof of the account (its access token), which the server checks before it binds the
  // account; sent as "tpToken" when not empty. Fills UserData's UserInfo and AccountState.
  virtual void SendLoginEventToServer(std::string id, std::string name, std::string imageUrl,
                                      std::string type, std::string proof = "") = 0;
  // Fills UserData's MergeNextReward, boxRewardTime, SO (the board) and SSCO().listStoreCar.
  virtual void GetUserGameInfoEventToServer() = 0;
  // goodsInfo is absent when there is no shop list (sent as null).
  virtual void SaveUserGameInfoEventToServer(std::string gameInfo,
                                             std::optional<std::string> goodsInfo, int useCarId,
                                             std::string coin, std::string earningsSpeed,
                                             int speedCountDown, int boxNum) = 0;
  // Fills UserData's MergeNextReward and boxRewardTime.
  virtual void UpdateLevelEventToServer(std::string uuid, int carLevel, bool isDouble) = 0;
  // Fills UserData's speedInfo.
  virtual void GetUserSpeedInfoEventToServer() = 0;
  // type: 1 = by video, 2 = bought with gold.
  virtual void UseSpeedEventToServer(std::string uuid, int type) = 0;
  virtual void GETFlyBoxTIMEEventToServer(std::string uuid) = 0;
  virtual void FlyBoxRewardEventToServer(std::string uuid) = 0;
  // Outside the request frame: no waiting panel, no time-out, no messages.
  virtual void GetCountrysFormServer() = 0;
  virtual void SendAppsFlyerInfoEventToServer(std::string inviteCode) = 0;

  // Fills UserData's Turntabledata and luckyCount, luckyRoundDiskCount here.
  virtual void GetTurnTableInfoEventToServer() = 0;
  virtual void SendTurnTableEventToServer(std::string uuid) = 0;
  // Fills UserData's signList.
  virtual void GetSingInInfoEventToServer() = 0;
  virtual void SingInEventToServer(std::string uuid, int _SingDay) = 0;
  // Fills UserData's dailyTaskList and gameTaskList.
  virtual void GetTaskInfoEventToServer() = 0;
  // taskType: 1 = daily task, 2 = game task.
  virtual void GetTaskRewardEventToServer(std::string uuid, int taskId, int taskType) = 0;
  // Fills UserData's _shopVideoInfo.
  virtual void GetWatchVideInfoEventToServer() = 0;
  virtual void GetWatchVideFreeRewardEventToServer(int rewardType, int type, std::string uuid) = 0;
  // Fills UserData's GrabCarInfo.
  virtual void GetClawMachineInfoEventToServer() = 0;
  // type: 1 = after a rewarded video, 2 = bought with gold.
  virtual void UseClawMachineEventToServer(std::string uuid, int type) = 0;

  // Fills UserData's AccountData (conversion cards, payment-code upload address).
  virtual void GetConversionInfoEventToServer() = 0;
  virtual void SendConversionEventToServer(std::string uuid, int cardId, int CardItemsid,
                                           std::string Accounts) = 0;
  // Fills UserData's AccountData().ConversionRecordDatas.
  virtual void SendConversionRecordsEventToServer() = 0;
  // Fills UserData's AccountData().Balanceofpaymentsdata.
  virtual void GetBanaceOfPaymentsInfoEventToServer() = 0;
  // Fills UserData's AccountData().myWalletInfo.
  virtual void MyWalletEventToServer() = 0;
  // Fills UserData's AccountData() invitation members (code, reward, share texts, ...).
  virtual void GetInviteInfoEventToServer() = 0;
  virtual void SendInviteEventToServer(std::string invitationCode, std::string uuid) = 0;
  // Fills UserData's AccountData().contacts, privacyPolicyUrl and privacyPolicyName.
  virtual void GetContactUrlInfoEventToServer() = 0;
};

}  // namespace game
