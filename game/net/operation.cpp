/*
 * Holds the fixed table that gives each Operation its name and server path, and answers lookups
 * from it. The enumerator's number is the row index, so a lookup is a plain array access without a
 * search. That works only while rows and enumerators stand in the same order, which a compile-time
 * check enforces. The table is constant, so the lookups share no changing state and need no set-up
 * call.
 */
#include "game/net/operation.h"

#include "protocol/network_url.h"

namespace game {
namespace {

using U = protocol::NetworkCommunicationURL;

// One row of the table. The operation is stored beside its texts so that the order check can
// compare it with the row's index.
struct Descriptor {
  Operation operation;
  std::string_view name;
  std::string_view path;
};

// One row per operation, in the order of the enumeration.
constexpr std::array<Descriptor, kOperationCount> kDescriptors = {{
    {Operation::SendAppStartEventToServer, "SendAppStartEventToServer", U::INTERFACE_APP_START},
    {Operation::SendLoginEventToServer, "SendLoginEventToServer", U::INTERFACE_SEND_LOGIN},
    {Operation::GetUserGameInfoEventToServer, "GetUserGameInfoEventToServer",
     U::INTERFACE_GET_USERGAMEINFO},
    {Operation::SaveUserGameInfoEventToServer, "SaveUserGameInfoEventToServer",
     U::INTERFACE_SAVE_USERGAMEINFO},
    {Operation::UpdateLevelEventToServer, "UpdateLevelEventToServer", U::INTERFACE_UPDATELEVEL},
    {Operation::GetUserSpeedInfoEventToServer, "GetUserSpeedInfoEventToServer",
     U::INTERFACE_USERSPEEDINFO},
    {Operation::UseSpeedEventToServer, "UseSpeedEventToServer", U::INTERFACE_USESPEED},
    {Operation::GETFlyBoxTIMEEventToServer, "GETFlyBoxTIMEEventToServer",
     U::INTERFACE_GETFLYBOXTIME},
    {Operation::FlyBoxRewardEventToServer, "FlyBoxRewardEventToServer", U::INTERFACE_FLYBOXREWARD},
    {Operation::GetCountrysFormServer, "GetCountrysFormServer", U::INTERFACE_CHOOSE_COUNTRY},
    {Operation::SendAppsFlyerInfoEventToServer, "SendAppsFlyerInfoEventToServer",
     U::INTERFACE_SEND_APPSFLAYERINFO},
    {Operation::GetTurnTableInfoEventToServer, "GetTurnTableInfoEventToServer",
     U::INTERFACE_GET_TURNTABLEINFO},
    {Operation::SendTurnTableEventToServer, "SendTurnTableEventToServer", U::INTERFACE_TURNTABLE},
    {Operation::GetSingInInfoEventToServer, "GetSingInInfoEventToServer",
     U::INTERFACE_GET_SIGNINFO},
    {Operation::SingInEventToServer, "SingInEventToServer", U::INTERFACE_SIGNIN},
    {Operation::GetTaskInfoEventToServer, "GetTaskInfoEventToServer", U::INTERFACE_GETTASkINFO},
    {Operation::GetTaskRewardEventToServer, "GetTaskRewardEventToServer",
     U::INTERFACE_GETTASkREWARD},
    {Operation::GetWatchVideInfoEventToServer, "GetWatchVideInfoEventToServer",
     U::INTERFACE_GAMEWATCHVIDOINFO},
    {Operation::GetWatchVideFreeRewardEventToServer, "GetWatchVideFreeRewardEventToServer",
     U::INTERFACE_SEND_FINISH_VIDEOREWARD},
    {Operation::GetClawMachineInfoEventToServer, "GetClawMachineInfoEventToServer",
     U::INTERFACE_CLAWMACHINEINFO},
    {Operation::UseClawMachineEventToServer, "UseClawMachineEventToServer",
     U::INTERFACE_USECLAWMACHINE},
    {Operation::GetConversionInfoEventToServer, "GetConversionInfoEventToServer",
     U::INTERFACE_GET_CONVERSIONINFO},
    {Operation::SendConversionEventToServer, "SendConversionEventToServer",
     U::INTERFACE_SEND_CONVERSION},
    {Operation::SendConversionRecordsEventToServer, "SendConversionRecordsEventToServer",
     U::INTERFACE_SEND_CONVERSIONRECORDS},
    {Operation::GetBanaceOfPaymentsInfoEventToServer, "GetBanaceOfPaymentsInfoEventToServer",
     U::INTERFACE_GET_BANACEOFPAUMENTS_INFO},
    {Operation::MyWalletEventToServer, "MyWalletEventToServer", U::INTERFACE_MYWALLET},
    {Operation::GetInviteInfoEventToServer, "GetInviteInfoEventToServer",
     U::INTERFACE_GET_INVITE_INFO},
    {Operation::SendInviteEventToServer, "SendInviteEventToServer", U::INTERFACE_INVITE_FRIEND},
    {Operation::GetContactUrlInfoEventToServer, "GetContactUrlInfoEventToServer",
     U::INTERFACE_GET_CONTACTURL_INFO},
}};

// Compares each row's operation with its index. It also catches a missing row: with 28 rows given
// for 29 places, the last place is zero-filled, holds operation 0 at index 28, and the check
// fails.
constexpr bool InEnumerationOrder() {
  for (std::size_t i = 0; i < kDescriptors.size(); ++i) {
    if (static_cast<std::size_t>(kDescriptors[i].operation) != i) return false;
  }
  return true;
}
// Swapping two rows or inserting an enumerator without its row stops the build here, instead of
// sending requests to another operation's path at run time. A new operation needs its enumerator,
// its row at the same position and a higher kOperationCount.
static_assert(InEnumerationOrder(), "kDescriptors must follow the order of Operation");

// at() checks the range, so a number cast to Operation from outside the table throws
// std::out_of_range. An enumerator appended without raising kOperationCount would end the same
// way: its value is 29, while the last index is 28.
const Descriptor& Of(Operation operation) {
  return kDescriptors.at(static_cast<std::size_t>(operation));
}

}  // namespace

const std::array<Operation, kOperationCount>& AllOperations() {
  // Filled from the table on the first call and kept until the program ends, so the returned
  // reference stays valid and later calls cost no copying. Taking the operations from the rows
  // spares a second list that would have to be kept in step.
  static const std::array<Operation, kOperationCount> kAll = [] {
    std::array<Operation, kOperationCount> all{};
    for (std::size_t i = 0; i < kOperationCount; ++i) all[i] = kDescriptors[i].operation;
    return all;
  }();
  return kAll;
}

std::string_view OperationName(Operation operation) {
  return Of(operation).name;
}

// Returns the path alone; the server's base address is not part of it and has to be joined by the
// caller.
std::string_view OperationPath(Operation operation) {
  return Of(operation).path;
}

}  // namespace game
