// The reward operations of CommunicationCenter: lucky wheel, sign-in, tasks, the shop's video
// offers and the claw machine.
#include <string>
#include <utility>
#include <vector>

#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/communication_center_data.h"
#include "protocol/records.h"
#include "protocol/requests.h"

namespace game {

namespace data = answer_data;
using answer_data::Again;
using protocol::Answer;
using protocol::ToJson;

// Sends the player's reward requests to the server and keeps what comes back. Each method hands
// Run one action: the request as JSON, the state to update, a retry that calls the same method
// with the same arguments, and a handler for the answer. For an accepted code the handler stores
// what it needs in UserData or in members and sets the operation's state to Passed last, so code
// that sees Passed finds the data in place. For other codes it shows a message and leaves that
// state and the stored data as they were.
void CommunicationCenter::GetTurnTableInfoEventToServer() {
  Run({.operation = Operation::GetTurnTableInfoEventToServer,
       .state = &GetTurnTableInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetTurnTableInfoEventToServer(); }),
       .request =
           ToJson(protocol::TurnTableInfoRequest{data::PlayerUid(engine()), GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         const nlohmann::json& info = data::Object(a.data, "luckRoundInfo");
         // The slots arrive under this spelling.
         std::vector<protocol::TurnTableData> slots =
             data::List<protocol::TurnTableData>(info, "truntable");
         // The two counters sit inside luckRoundInfo here, beside the slots. Everything is read
         // into locals before the first value is stored, so slots and counters change together.
         const int used = data::Int(info, "luckyCount");
         const int allowed = data::Int(info, "luckyRoundDiskCount");
         UserData::Of(engine()).Turntabledata = std::move(slots);
         // The server's numbers replace the members and are not added to them: an answer with
         // luckyCount 3 leaves 3, whatever was there before. SendTurnTableEventToServer writes the
         // same two members.
         luckyCount = used;
         luckyRoundDiskCount = allowed;
         GetTurnTableInfoEventToServerState = CommunicateState::Passed;
       }});
}

// The retry captures uuid by value because it may run after this call has returned, and a repeat
// sends the same uuid, not a new one. The result stays in the TurnTable members until the next
// accepted answer overwrites it.
void CommunicationCenter::SendTurnTableEventToServer(std::string uuid) {
  Run({.operation = Operation::SendTurnTableEventToServer,
       .state = &SendTurnTableEventToServerState,
       .retry = Again(this, [uuid](CommunicationCenter& c) { c.SendTurnTableEventToServer(uuid); }),
       .request =
           ToJson(protocol::TurnTableRequest{data::PlayerUid(engine()), uuid, GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         // Code 0 is final and shows its message without a retry, code 1 carries a result, and any
         // other code, say 5, offers the retry. Code 0 has to be tested first, or the test below
         // would catch it and offer a repeat.
         if (a.code == 0) {
           ShowPlainMessage(a.msg);
           return;
         }
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         const nlohmann::json& item = data::Object(a.data, "item");
         const int id = data::Int(item, "id");
         const int type = data::Int(item, "rewardType");
         const int amount = data::Int(item, "rewardNum");
         // The counters are siblings of item in this answer, so they are read from a.data and not
         // through item.
         const int used = data::Int(a.data, "luckyCount");
         const int allowed = data::Int(a.data, "luckyRoundDiskCount");
         TurnTableMsg = a.msg;
         TurnTableId = id;
         TurnTableType = type;
         TurnTableRewardNum = amount;
         luckyCount = used;
         luckyRoundDiskCount = allowed;
         SendTurnTableEventToServerState = CommunicateState::Passed;
       }});
}

// SingInEventToServer sets this operation back to NotPassed after a successful sign-in, so the
// list has to be fetched again before it counts as current.
void CommunicationCenter::GetSingInInfoEventToServer() {
  Run({.operation = Operation::GetSingInInfoEventToServer,
       .state = &GetSingInInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetSingInInfoEventToServer(); }),
       .request = ToJson(protocol::SignViewRequest{data::PlayerUid(engine()), GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         // Codes 1 and 2 both bring a list here, unlike in SingInEventToServer, where 2 ends in a
         // message. The new list replaces the stored one whole.
         if (a.code != 1 && a.code != 2) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         UserData::Of(engine()).signList = data::List<protocol::SingInfo>(a.data, "signList");
         GetSingInInfoEventToServerState = CommunicateState::Passed;
       }});
}

// Nothing from a successful answer is stored; success shows only in the two states set below.
void CommunicationCenter::SingInEventToServer(std::string uuid, int _SingDay) {
  Run({.operation = Operation::SingInEventToServer,
       .state = &SingInEventToServerState,
       .retry = Again(this, [uuid, _SingDay](
                                CommunicationCenter& c) { c.SingInEventToServer(uuid, _SingDay); }),
       .request = ToJson(
           protocol::SignInRequest{data::PlayerUid(engine()), _SingDay, uuid, GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code == 1) {
           // The stored week is out of date now.
           GetSingInInfoEventToServerState = CommunicateState::NotPassed;
           // Set after the info state has been reset, so code that reacts to this Passed already
           // sees the old list marked as stale.
           SingInEventToServerState = CommunicateState::Passed;
         } else if (a.code == 2) {
           // Code 2 offers no retry and touches neither state, so the stored list keeps its
           // standing.
           ShowPlainMessage(a.msg);
         } else {
           ShowRetryMessage(a.msg, retry);
         }
       }});
}

void CommunicationCenter::GetTaskInfoEventToServer() {
  Run({.operation = Operation::GetTaskInfoEventToServer,
       .state = &GetTaskInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetTaskInfoEventToServer(); }),
       .request = ToJson(protocol::TaskInfoRequest{data::PlayerUid(engine())}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry, MessageTitle::OK);
           return;
         }
         // Both lists are read before either is stored: should reading the second one throw, the
         // store does not end up with new daily tasks beside old game tasks. Each list then
         // replaces its predecessor whole, with no merging by task.
         std::vector<protocol::task> daily = data::List<protocol::task>(a.data, "dailyTaskList");
         std::vector<protocol::task> game = data::List<protocol::task>(a.data, "gameTaskList");
         UserData& store = UserData::Of(engine());
         store.dailyTaskList = std::move(daily);
         store.gameTaskList = std::move(game);
         GetTaskInfoEventToServerState = CommunicateState::Passed;
       }});
}

// Leaves the stored task lists and their state alone; a caller that needs them fresh after a claim
// has to call GetTaskInfoEventToServer.
void CommunicationCenter::GetTaskRewardEventToServer(std::string uuid, int taskId, int taskType) {
  // Cleared before sending, so the text of an earlier claim cannot be taken for this one's while
  // the answer is pending or after a refusal.
  GetTaskRewardMsg.clear();
  Run({.operation = Operation::GetTaskRewardEventToServer,
       .state = &GetTaskRewardEventToServerState,
       .retry = Again(this,
                      [uuid, taskId, taskType](CommunicationCenter& c) {
                        c.GetTaskRewardEventToServer(uuid, taskId, taskType);
                      }),
       .request =
           ToJson(protocol::TaskRewardRequest{data::PlayerUid(engine()), uuid, taskId, taskType}),
       .onAnswer = [this](const Answer& a, const Action&) {
         // A refusal is shown without a retry, which is why the handler leaves its Action unnamed.
         // The retry still goes to Run with the rest of the action.
         if (a.code != 1) {
           ShowPlainMessage(a.msg, MessageTitle::OK);
           return;
         }
         GetTaskRewardMsg = a.msg;
         GetTaskRewardEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::GetWatchVideInfoEventToServer() {
  Run({.operation = Operation::GetWatchVideInfoEventToServer,
       .state = &GetWatchVideInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetWatchVideInfoEventToServer(); }),
       .request = ToJson(protocol::VideoInfoRequest{data::PlayerUid(engine())}),
       .onAnswer = [this](const Answer& a, const Action&) {
         // Unlike the other info requests here, this one shows a refusal as a plain message and
         // offers no retry.
         if (a.code != 1) {
           ShowPlainMessage(a.msg, MessageTitle::OK);
           return;
         }
         UserData::Of(engine())._shopVideoInfo =
             data::List<protocol::shopVideoInfo>(a.data, "shopVideoInfo");
         GetWatchVideInfoEventToServerState = CommunicateState::Passed;
       }});
}

// rewardType and type are both int, so swapping them in a call still compiles.
// UseClawMachineEventToServer takes its uuid first, this method takes it last.
void CommunicationCenter::GetWatchVideFreeRewardEventToServer(int rewardType, int type,
                                                              std::string uuid) {
  Run({.operation = Operation::GetWatchVideFreeRewardEventToServer,
       .state = &GetWatchVideFreeRewardEventToServerState,
       .retry = Again(this,
                      [rewardType, type, uuid](CommunicationCenter& c) {
                        c.GetWatchVideFreeRewardEventToServer(rewardType, type, uuid);
                      }),
       .request =
           ToJson(protocol::VideoRewardRequest{data::PlayerUid(engine()), rewardType, type, uuid}),
       .onAnswer = [this](const Answer& a, const Action&) {
         if (a.code != 1) {
           ShowPlainMessage(a.msg, MessageTitle::OK);
           return;
         }
         // Only the server's text is kept; no balance is changed here.
         GetFreeGoldMsg = a.msg;
         GetWatchVideFreeRewardEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::GetClawMachineInfoEventToServer() {
  Run({.operation = Operation::GetClawMachineInfoEventToServer,
       .state = &GetClawMachineInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetClawMachineInfoEventToServer(); }),
       .request = ToJson(protocol::ClawMachineInfoRequest{data::PlayerUid(engine())}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // The answer holds a single object, not a list, so Record reads it and the assignment
         // replaces the stored value whole.
         UserData::Of(engine()).GrabCarInfo =
             data::Record<protocol::grabCarInfo>(a.data, "GrabCarInfo");
         GetClawMachineInfoEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::UseClawMachineEventToServer(std::string uuid, int type) {
  Run({.operation = Operation::UseClawMachineEventToServer,
       .state = &UseClawMachineEventToServerState,
       .retry = Again(
           this,
           [uuid, type](CommunicationCenter& c) { c.UseClawMachineEventToServer(uuid, type); }),
       .request = ToJson(protocol::UseClawMachineRequest{data::PlayerUid(engine()), uuid, type}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // A refused play leaves the value of the last accepted one here, so it belongs to the
         // current play only once the state is Passed.
         ClawMachineCar = data::Int(a.data, "rewardCar");
         UseClawMachineEventToServerState = CommunicateState::Passed;
       }});
}

}  // namespace game
