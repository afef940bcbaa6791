// The server operations of the game, one method per operation, all running in the request
// frame (request_frame.h) except GetCountrysFormServer and SendAppsFlyerInfoEventToServer.
//
// Callers start an operation and wait in a step routine until its state property is no
// longer Communicating (or until it is Passed). The state properties and the members that the
// operations fill are plain public fields: anyone may read and write them.
#pragma once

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
  // (Declared and defined with the operations.)
};

}  // namespace game
