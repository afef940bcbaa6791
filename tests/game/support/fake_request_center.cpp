/*
 * Records every operation call and plays back a scripted reaction in place of a server exchange.
 * Each operation method packs its parameters into a JSON object and hands it to Called, which
 * marks the operation Communicating, stores the call and runs the reaction held for it, if there
 * is one. Reactions sit in a vector indexed by the numeric value of Operation, so a script has to
 * be set before the feature under test makes its call. What a reaction writes to the state or the
 * records is in place when the operation method returns.
 */
#include "fake_request_center.h"

#include <utility>

namespace game::testing {

using O = Operation;
using Args = nlohmann::ordered_json;

// The engine is held by reference and is needed again by the destructor, so it must outlive this
// object.
FakeRequestCenter::FakeRequestCenter(engine::Engine& engine) : engine_(engine) {
  RequestCenter::Install(engine_, *this);
}

FakeRequestCenter::~FakeRequestCenter() {
  RequestCenter::Uninstall(engine_, *this);
}

// The checked at() throws std::out_of_range for an operation value beyond the reaction table. An
// empty reaction clears the script.
void FakeRequestCenter::On(Operation operation, Reaction reaction) {
  reactions_.at(static_cast<std::size_t>(operation)) = std::move(reaction);
}

// The reaction keeps `fill` and runs it on each call of the operation, not just on the first.
void FakeRequestCenter::PassWith(Operation operation,
                                 std::function<void(FakeRequestCenter&)> fill) {
  On(operation, [fill = std::move(fill)](FakeRequestCenter& center, const Call& call) {
    // `fill` is empty by default, and calling an empty std::function throws, hence the test.
    if (fill) fill(center);
    // Set after `fill`, so the records are complete once the state reads Passed. A state that
    // `fill` gave this operation is overwritten here.
    center.State(call.operation) = CommunicateState::Passed;
  });
}

void FakeRequestCenter::Hold(Operation operation) {
  // nullptr becomes an empty reaction, which Called skips, so the state stays as Called set it.
  On(operation, nullptr);
}

// Returns copies in call order, which stay valid while later calls are recorded. The result is
// empty if the operation was not called, so check the count before indexing.
std::vector<FakeRequestCenter::Call> FakeRequestCenter::CallsOf(Operation operation) const {
  std::vector<Call> out;
  for (const Call& call : calls_) {
    if (call.operation == operation) out.push_back(call);
  }
  return out;
}

std::size_t FakeRequestCenter::CountOf(Operation operation) const {
  return CallsOf(operation).size();
}

void FakeRequestCenter::Called(Operation operation, nlohmann::ordered_json args) {
  // Set before the reaction runs, so that the reaction has the last word: under PassWith the state
  // goes from Communicating to Passed within one call.
  State(operation) = CommunicateState::Communicating;
  // Recorded before the reaction, so a reaction that counts calls includes its own: on the first
  // call CountOf gives 1.
  calls_.push_back({operation, std::move(args)});
  // A copy: the script may replace itself.
  const Reaction reaction = reactions_.at(static_cast<std::size_t>(operation));
  if (reaction) reaction(*this, calls_.back());
}

void FakeRequestCenter::SendAppStartEventToServer() {
  // Operations without parameters record an empty object, not null.
  Called(O::SendAppStartEventToServer);
}
void FakeRequestCenter::SendLoginEventToServer(std::string id, std::string name,
                                               std::string imageUrl, std::string type,
                                               std::string proof) {
  // A brace list made up of pairs that start with a string becomes a JSON object, and ordered_json
  // keeps the keys in the order written here.
  Called(
      O::SendLoginEventToServer,
      Args{{"id", id}, {"name", name}, {"imageUrl", imageUrl}, {"type", type}, {"proof", proof}});
}
void FakeRequestCenter::GetUserGameInfoEventToServer() {
  Called(O::GetUserGameInfoEventToServer);
}
void FakeRequestCenter::SaveUserGameInfoEventToServer(std::string gameInfo,
                                                      std::optional<std::string> goodsInfo,
                                                      int useCarId, std::string coin,
                                                      std::string earningsSpeed, int speedCountDown,
                                                      int boxNum) {
  Args args{{"gameInfo", gameInfo}};
  // The key is present in both cases: nullopt is recorded as JSON null, which a test can tell from
  // an empty string. Text is stored as a JSON string and is not parsed.
  args["goodsInfo"] = goodsInfo ? Args(*goodsInfo) : Args(nullptr);
  args["useCarId"] = useCarId;
  args["coin"] = coin;
  args["earningsSpeed"] = earningsSpeed;
  args["speedCountDown"] = speedCountDown;
  args["boxNum"] = boxNum;
  Called(O::SaveUserGameInfoEventToServer, std::move(args));
}
void FakeRequestCenter::UpdateLevelEventToServer(std::string uuid, int carLevel, bool isDouble) {
  Called(O::UpdateLevelEventToServer,
         Args{{"uuid", uuid}, {"carLevel", carLevel}, {"isDouble", isDouble}});
}
void FakeRequestCenter::GetUserSpeedInfoEventToServer() {
  Called(O::GetUserSpeedInfoEventToServer);
}
void FakeRequestCenter::UseSpeedEventToServer(std::string uuid, int type) {
  Called(O::UseSpeedEventToServer, Args{{"uuid", uuid}, {"type", type}});
}
void FakeRequestCenter::GETFlyBoxTIMEEventToServer(std::string uuid) {
  Called(O::GETFlyBoxTIMEEventToServer, Args{{"uuid", uuid}});
}
void FakeRequestCenter::FlyBoxRewardEventToServer(std::string uuid) {
  Called(O::FlyBoxRewardEventToServer, Args{{"uuid", uuid}});
}
void FakeRequestCenter::GetCountrysFormServer() {
  Called(O::GetCountrysFormServer);
}
void FakeRequestCenter::SendAppsFlyerInfoEventToServer(std::string inviteCode) {
  Called(O::SendAppsFlyerInfoEventToServer, Args{{"inviteCode", inviteCode}});
}
void FakeRequestCenter::GetTurnTableInfoEventToServer() {
  Called(O::GetTurnTableInfoEventToServer);
}
void FakeRequestCenter::SendTurnTableEventToServer(std::string uuid) {
  Called(O::SendTurnTableEventToServer, Args{{"uuid", uuid}});
}
void FakeRequestCenter::GetSingInInfoEventToServer() {
  Called(O::GetSingInInfoEventToServer);
}
void FakeRequestCenter::SingInEventToServer(std::string uuid, int _SingDay) {
  // Keys follow the parameter names, not the request body: the real operation sends this value as
  // signDay.
  Called(O::SingInEventToServer, Args{{"uuid", uuid}, {"_SingDay", _SingDay}});
}
void FakeRequestCenter::GetTaskInfoEventToServer() {
  Called(O::GetTaskInfoEventToServer);
}
void FakeRequestCenter::GetTaskRewardEventToServer(std::string uuid, int taskId, int taskType) {
  Called(O::GetTaskRewardEventToServer,
         Args{{"uuid", uuid}, {"taskId", taskId}, {"taskType", taskType}});
}
void FakeRequestCenter::GetWatchVideInfoEventToServer() {
  Called(O::GetWatchVideInfoEventToServer);
}
void FakeRequestCenter::GetWatchVideFreeRewardEventToServer(int rewardType, int type,
                                                            std::string uuid) {
  Called(O::GetWatchVideFreeRewardEventToServer,
         Args{{"rewardType", rewardType}, {"type", type}, {"uuid", uuid}});
}
void FakeRequestCenter::GetClawMachineInfoEventToServer() {
  Called(O::GetClawMachineInfoEventToServer);
}
void FakeRequestCenter::UseClawMachineEventToServer(std::string uuid, int type) {
  Called(O::UseClawMachineEventToServer, Args{{"uuid", uuid}, {"type", type}});
}
void FakeRequestCenter::GetConversionInfoEventToServer() {
  Called(O::GetConversionInfoEventToServer);
}
void FakeRequestCenter::SendConversionEventToServer(std::string uuid, int cardId, int CardItemsid,
                                                    std::string Accounts) {
  // The request body names these differently too: CardItemsid travels as itemId and Accounts as
  // receiveAccounts.
  Called(O::SendConversionEventToServer, Args{{"uuid", uuid},
                                              {"cardId", cardId},
                                              {"CardItemsid", CardItemsid},
                                              {"Accounts", Accounts}});
}
void FakeRequestCenter::SendConversionRecordsEventToServer() {
  Called(O::SendConversionRecordsEventToServer);
}
void FakeRequestCenter::GetBanaceOfPaymentsInfoEventToServer() {
  Called(O::GetBanaceOfPaymentsInfoEventToServer);
}
void FakeRequestCenter::MyWalletEventToServer() {
  Called(O::MyWalletEventToServer);
}
void FakeRequestCenter::GetInviteInfoEventToServer() {
  Called(O::GetInviteInfoEventToServer);
}
void FakeRequestCenter::SendInviteEventToServer(std::string invitationCode, std::string uuid) {
  Called(O::SendInviteEventToServer, Args{{"invitationCode", invitationCode}, {"uuid", uuid}});
}
void FakeRequestCenter::GetContactUrlInfoEventToServer() {
  Called(O::GetContactUrlInfoEventToServer);
}

}  // namespace game::testing
