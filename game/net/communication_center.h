// The server operations of the game, one method per operation, all running in the request
// frame (request_frame.h) except GetCountrysFormServer and SendAppsFlyerInfoEventToServer.
//
// Callers start an operation and wait in a step routine until its state property is no
// longer Communicating (or until it is Passed). The state properties and the members that the
// operations fill are plain public fields: anyone may read and write them.
#pragma once

#include <optional>
#include <string>

#include "engine/protected.h"
#include "game/net/request_frame.h"

namespace game {

class CommunicationCenter : public RequestFrameHost {
 public:
  // ---- state properties, one per operation ----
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

  // ---- what the operations fill ----
  int FLYBOXTIME = 0;
  int luckyCount = 0;
  int luckyRoundDiskCount = 40;
  std::string TurnTableMsg;
  int TurnTableId = 0;
  int TurnTableType = 0;
  int TurnTableRewardNum = 0;
  int InviteReward = 0;
  std::string GetTaskRewardMsg;
  std::string GetFreeGoldMsg;
  // The install-attribution text last received.
  std::string conversionData;
  engine::ProtectedInt ClawMachineCar = 1;

  // ---- the operations ----
  // Start-up, login and game state (communication_center_game.cpp).
  void SendAppStartEventToServer();
  // type: the account kind as text, "1" for Facebook. proof: the identity provider's signed
  // proof of the account (its access token), which the server checks before it binds the
  // account; sent as "tpToken" when not empty.
  void SendLoginEventToServer(std::string id, std::string name, std::string imageUrl,
                              std::string type, std::string proof = "");
  void GetUserGameInfoEventToServer();
  // goodsInfo is absent when there is no shop list (sent as null).
  void SaveUserGameInfoEventToServer(std::string gameInfo, std::optional<std::string> goodsInfo,
                                     int useCarId, std::string coin, std::string earningsSpeed,
                                     int speedCountDown, int boxNum);
  void UpdateLevelEventToServer(std::string uuid, int carLevel, bool isDouble);
  void GetUserSpeedInfoEventToServer();
  // type: 1 = by video, 2 = bought with gold.
  void UseSpeedEventToServer(std::string uuid, int type);
  void GETFlyBoxTIMEEventToServer(std::string uuid);
  void FlyBoxRewardEventToServer(std::string uuid);
  // Outside the frame: no waiting panel, no time-out, no messages.
  void GetCountrysFormServer();
  void SendAppsFlyerInfoEventToServer(std::string inviteCode);

  // Rewards (communication_center_rewards.cpp).
  void GetTurnTableInfoEventToServer();
  void SendTurnTableEventToServer(std::string uuid);
  void GetSingInInfoEventToServer();
  void SingInEventToServer(std::string uuid, int _SingDay);
  void GetTaskInfoEventToServer();
  // taskType: 1 = daily task, 2 = game task.
  void GetTaskRewardEventToServer(std::string uuid, int taskId, int taskType);
  void GetWatchVideInfoEventToServer();
  void GetWatchVideFreeRewardEventToServer(int rewardType, int type, std::string uuid);
  void GetClawMachineInfoEventToServer();
  // type: 1 = after a rewarded video, 2 = bought with gold.
  void UseClawMachineEventToServer(std::string uuid, int type);

  // Account (communication_center_account.cpp).
  void GetConversionInfoEventToServer();
  void SendConversionEventToServer(std::string uuid, int cardId, int CardItemsid,
                                   std::string Accounts);
  void SendConversionRecordsEventToServer();
  void GetBanaceOfPaymentsInfoEventToServer();
  void MyWalletEventToServer();
  void GetInviteInfoEventToServer();
  void SendInviteEventToServer(std::string invitationCode, std::string uuid);
  void GetContactUrlInfoEventToServer();
};

}  // namespace game
