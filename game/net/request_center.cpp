/*
 * Finds the request centre in force for an engine and maps each Operation to its state field. Of
 * prefers a centre set by Install and otherwise falls back to CommunicationCenter. Both State
 * overloads go through one table of member pointers, so callers can reach a state by enumerator
 * without knowing the field's name.
 */
#include "game/net/request_center.h"

#include <array>

#include "engine/engine.h"
#include "game/net/communication_center.h"

namespace game {
namespace {

// The installed stand-in of an engine, kept in its registry.
struct InstalledRequestCenter {
  // Not owned: whoever installs a centre must keep it alive until it is uninstalled.
  RequestCenter* center = nullptr;
};

using StateField = CommunicateState RequestCenter::*;

// The state field of each operation, in the order of the enumeration.
constexpr std::array<StateField, kOperationCount> kStateFields = {
    &RequestCenter::SendAppStartEventToServerState,
    &RequestCenter::SendLoginEventToServerState,
    &RequestCenter::GetUserGameInfoEventToServerState,
    &RequestCenter::SaveUserGameInfoEventToServerState,
    &RequestCenter::UpdateLevelEventToServerState,
    &RequestCenter::GetUserSpeedInfoEventToServerState,
    &RequestCenter::UseSpeedEventToServerState,
    &RequestCenter::GETFlyBoxTIMEEventToServerState,
    &RequestCenter::FlyBoxRewardEventToServerState,
    &RequestCenter::GetCountrysFromServerState,
    &RequestCenter::SendAppsFlyerInfoEventToServerState,
    &RequestCenter::GetTurnTableInfoEventToServerState,
    &RequestCenter::SendTurnTableEventToServerState,
    &RequestCenter::GetSingInInfoEventToServerState,
    &RequestCenter::SingInEventToServerState,
    &RequestCenter::GetTaskInfoEventToServerState,
    &RequestCenter::GetTaskRewardEventToServerState,
    &RequestCenter::GetWatchVideInfoEventToServerState,
    &RequestCenter::GetWatchVideFreeRewardEventToServerState,
    &RequestCenter::GetClawMachineInfoEventToServerState,
    &RequestCenter::UseClawMachineEventToServerState,
    &RequestCenter::GetConversionInfoEventToServerState,
    &RequestCenter::SendConversionEventToServerState,
    &RequestCenter::SendConversionRecordsEventToServerState,
    &RequestCenter::GetBanaceOfPaymentsInfoEventToServerState,
    &RequestCenter::MyWalletEventToServerState,
    &RequestCenter::GetInviteInfoEventToServerState,
    &RequestCenter::SendInviteEventToServerState,
    &RequestCenter::GetContactUrlInfoEventToServerState,
};

// The position in the table alone links operation and field, so a new enumerator needs its field
// at the same index. An index beyond the table throws.
StateField FieldOf(Operation operation) {
  return kStateFields.at(static_cast<std::size_t>(operation));
}

}  // namespace

RequestCenter::~RequestCenter() = default;

RequestCenter& RequestCenter::Of(engine::Engine& engine) {
  // Only looks the entry up, so asking for the centre does not create one. An entry emptied by
  // Uninstall counts as none.
  if (const auto* installed = engine.FindService<InstalledRequestCenter>()) {
    if (installed->center != nullptr) return *installed->center;
  }
  return CommunicationCenter::Instance(engine);
}

void RequestCenter::Install(engine::Engine& engine, RequestCenter& center) {
  engine.Service<InstalledRequestCenter>().center = &center;
}

void RequestCenter::Uninstall(engine::Engine& engine, const RequestCenter& center) {
  if (auto* installed = engine.FindService<InstalledRequestCenter>()) {
    // Clears the entry only for the centre that holds it: if A is installed, then B, uninstalling
    // A leaves B in force.
    if (installed->center == &center) installed->center = nullptr;
  }
}

// Gives the field itself, so assigning to the result changes the state; the const overload below
// returns a copy.
CommunicateState& RequestCenter::State(Operation operation) {
  return this->*FieldOf(operation);
}

CommunicateState RequestCenter::State(Operation operation) const {
  return this->*FieldOf(operation);
}

std::function<bool()> RequestCenter::PassedWait(Operation operation) const {
  // Passed is asked again at each call, so the function can be polled until it turns true. It
  // captures this centre by pointer and must not be called after the centre is destroyed.
  return [this, operation] { return Passed(operation); };
}

}  // namespace game
