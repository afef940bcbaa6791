// A stand-in for the request centre in unit tests of one feature: no server, no frame, no
// messages. It installs itself as the engine's request centre (RequestCenter::Of) for its
// lifetime, records every call with its arguments and does what the test scripted for the
// operation; an operation without a script stays Communicating.
//
//   FakeRequestCenter center(engine);
//   center.PassWith(Operation::SendTurnTableEventToServer, [](FakeRequestCenter& c) {
//     c.TurnTableId = 3;
//     c.TurnTableRewardNum = 50;
//   });
//   ... run the feature ...
//   ASSERT_EQ(center.CountOf(Operation::SendTurnTableEventToServer), 1u);
//   EXPECT_EQ(center.CallsOf(Operation::SendTurnTableEventToServer)[0].args["uuid"], ...);
//
// Records that the real operations store in UserData are written there by the script
// (UserData::Of(center.engine())).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "game/net/request_center.h"

namespace game::testing {

class FakeRequestCenter : public RequestCenter {
 public:
  struct Call {
    Operation operation;
    // The arguments by their parameter names, e.g. {"uuid": "...", "type": 2}.
    nlohmann::ordered_json args;
  };
  using Reaction = std::function<void(FakeRequestCenter& center, const Call& call)>;

  explicit FakeRequestCenter(engine::Engine& engine);
  ~FakeRequestCenter() override;

  engine::Engine& engine() { return engine_; }

  // What a call of `operation` does after it was recorded and its state set to Communicating;
  // replaces the previous script of the operation.
  void On(Operation operation, Reaction reaction);
  // The operation passes at once, after `fill` ran (it may fill the records).
  void PassWith(Operation operation, std::function<void(FakeRequestCenter&)> fill = {});
  // The operation stays Communicating (the default), as while the server does not answer.
  void Hold(Operation operation);

  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> CallsOf(Operation operation) const;
  std::size_t CountOf(Operation operation) const;

  void SendAppStartEventToServer() override;
  void SendLoginEventToServer(std::string id, std::string name, std::string imageUrl,
                              std::string type, std::string proof = "") override;
  void GetUserGameInfoEventToServer() override;
  void SaveUserGameInfoEventToServer(std::string gameInfo, std::optional<std::string> goodsInfo,
                                     int useCarId, std::string coin, std::string earningsSpeed,
                                     int speedCountDown, int boxNum) override;
  void UpdateLevelEventToServer(std::string uuid, int carLevel, bool isDouble) override;
  void GetUserSpeedInfoEventToServer() override;
  void UseSpeedEventToServer(std::string uuid, int type) override;
  void GETFlyBoxTIMEEventToServer(std::string uuid) override;
  void FlyBoxRewardEventToServer(std::string uuid) override;
  void GetCountrysFormServer() override;
  void SendAppsFlyerInfoEventToServer(std::string inviteCode) override;
  void GetTurnTableInfoEventToServer() override;
  void SendTurnTableEventToServer(std::string uuid) override;
  void GetSingInInfoEventToServer() override;
  void SingInEventToServer(std::string uuid, int _SingDay) override;
  void GetTaskInfoEventToServer() override;
  void GetTaskRewardEventToServer(std::string uuid, int taskId, int taskType) override;
  void GetWatchVideInfoEventToServer() override;
  void GetWatchVideFreeRewardEventToServer(int rewardType, int type, std::string uuid) override;
  void GetClawMachineInfoEventToServer() override;
  void UseClawMachineEventToServer(std::string uuid, int type) override;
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
  void Called(Operation operation, nlohmann::ordered_json args = nlohmann::ordered_json::object());

  engine::Engine& engine_;
  std::vector<Call> calls_;
  std::vector<Reaction> reactions_ = std::vector<Reaction>(kOperationCount);
};

}  // namespace game::testing
