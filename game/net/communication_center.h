// The game's request centre (request_center.h): every server operation, one method per
// operation, all running in the request frame (request_frame.h) except GetCountrysFormServer
// and SendAppsFlyerInfoEventToServer.
//
// Callers start an operation and wait in a step routine until its state is Passed. Features
// reach it through RequestCenter::Of, so that their unit tests can stand in for it.
#pragma once

#include <optional>
#include <string>

#include "game/net/request_center.h"
#include "game/net/request_frame.h"
#include "protocol/requests.h"

namespace game {

class CommunicationCenter : public RequestFrameHost, public RequestCenter {
 public:
  // ---- the operations ----
  // Start-up, login and game state (communication_center_game.cpp).
  void SendAppStartEventToServer() override;
  // type: the account kind as text, "1" for Facebook. proof: the identity provider's signed
  // proof of the account (its access token), which the server checks before it binds the
  // account; sent as "tpToken" when not empty.
  void SendLoginEventToServer(std::string id, std::string name, std::string imageUrl,
                              std::string type, std::string proof = "") override;
  void GetUserGameInfoEventToServer() override;
  // goodsInfo is absent when there is no shop list (sent as null).
  void SaveUserGameInfoEventToServer(std::string gameInfo, std::optional<std::string> goodsInfo,
                                     int useCarId, std::string coin, std::string earningsSpeed,
                                     int speedCountDown, int boxNum) override;
  void UpdateLevelEventToServer(std::string uuid, int carLevel, bool isDouble) override;
  void GetUserSpeedInfoEventToServer() override;
  // type: 1 = by video, 2 = bought with gold.
  void UseSpeedEventToServer(std::string uuid, int type) override;
  void GETFlyBoxTIMEEventToServer(std::string uuid) override;
  void FlyBoxRewardEventToServer(std::string uuid) override;
  // Outside the frame: no waiting panel, no time-out, no messages.
  void GetCountrysFormServer() override;
  void SendAppsFlyerInfoEventToServer(std::string inviteCode) override;

  // Rewards (communication_center_rewards.cpp).
  void GetTurnTableInfoEventToServer() override;
  void SendTurnTableEventToServer(std::string uuid) override;
  void GetSingInInfoEventToServer() override;
  void SingInEventToServer(std::string uuid, int _SingDay) override;
  void GetTaskInfoEventToServer() override;
  // taskType: 1 = daily task, 2 = game task.
  void GetTaskRewardEventToServer(std::string uuid, int taskId, int taskType) override;
  void GetWatchVideInfoEventToServer() override;
  void GetWatchVideFreeRewardEventToServer(int rewardType, int type, std::string uuid) override;
  void GetClawMachineInfoEventToServer() override;
  // type: 1 = after a rewarded video, 2 = bought with gold.
  void UseClawMachineEventToServer(std::string uuid, int type) override;

  // Account (communication_center_account.cpp).
  void GetConversionInfoEventToServer() override;
  void SendConversionEventToServer(std::string uuid, int cardId, int CardItemsid,
                                   std::string Accounts) override;
  void SendConversionRecordsEventToServer() override;
  void GetBanaceOfPaymentsInfoEventToServer() override;
  void MyWalletEventToServer() override;
  void GetInviteInfoEventToServer() override;
  void SendInviteEventToServer(std::string invitationCode, std::string uuid) override;
  void GetContactUrlInfoEventToServer() override;

 private:
  // Saves are ordered: at most one is on its way; one asked for meanwhile waits as the newest
  // board (a later one replaces it) and goes once the one on its way has its answer, so an
  // older board never reaches the server after a newer one.
  void SendNewestSave();
  std::optional<protocol::SaveGameInfoRequest> newestSave_;
  bool saveWaiting_ = false;   // newestSave_ has not been sent since it was asked for
  bool saveInFlight_ = false;  // a save's attempt has no answer, failure or time-out yet
};

}  // namespace game
