// The identity of every server operation of the request centre (request_center.h).
//
// An operation is named by its enumerator, never by a text: a misspelt operation does not
// compile. OperationName gives the operation's name (the name of its method, used in log
// lines); the text has static storage, so it may be kept for as long as the program runs.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace game {

enum class Operation : int {
  SendAppStartEventToServer,
  SendLoginEventToServer,
  GetUserGameInfoEventToServer,
  SaveUserGameInfoEventToServer,
  UpdateLevelEventToServer,
  GetUserSpeedInfoEventToServer,
  UseSpeedEventToServer,
  GETFlyBoxTIMEEventToServer,
  FlyBoxRewardEventToServer,
  // The two operations sent outside the request frame.
  GetCountrysFormServer,
  SendAppsFlyerInfoEventToServer,
  GetTurnTableInfoEventToServer,
  SendTurnTableEventToServer,
  GetSingInInfoEventToServer,
  SingInEventToServer,
  GetTaskInfoEventToServer,
  GetTaskRewardEventToServer,
  GetWatchVideInfoEventToServer,
  GetWatchVideFreeRewardEventToServer,
  GetClawMachineInfoEventToServer,
  UseClawMachineEventToServer,
  GetConversionInfoEventToServer,
  SendConversionEventToServer,
  SendConversionRecordsEventToServer,
  GetBanaceOfPaymentsInfoEventToServer,
  MyWalletEventToServer,
  GetInviteInfoEventToServer,
  SendInviteEventToServer,
  GetContactUrlInfoEventToServer,
};

inline constexpr std::size_t kOperationCount = 29;

// Every operation, in the order of the enumeration.
const std::array<Operation, kOperationCount>& AllOperations();

// The operation's name, e.g. "UseSpeedEventToServer".
std::string_view OperationName(Operation operation);

// The server path the operation posts to (one of protocol::NetworkCommunicationURL's paths).
std::string_view OperationPath(Operation operation);

}  // namespace game
