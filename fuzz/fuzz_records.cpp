// The JSON record readers of both ends: the server reads every request record from a request
// object, the game reads the answer envelope, every answer record from its "data", and its own
// player record, board and shop texts. Any text is either read or refused; reading never
// crashes, and a record that was read writes out and reads back equal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "game/core/records.h"
#include "protocol/answer.h"
#include "protocol/json_fields.h"
#include "protocol/records.h"
#include "protocol/requests.h"

namespace {

namespace jf = protocol::json_fields;

template <class T>
void ReadOne(const nlohmann::json& value) {
  T record{};
  std::string error;
  if (!jf::Read(value, record, &error)) return;
  const nlohmann::ordered_json written = jf::Write(record);
  T again{};
  if (!jf::Read(nlohmann::json(written), again) || jf::Write(again) != written) __builtin_trap();
}

template <class... T>
void ReadAll(const nlohmann::json& value) {
  (ReadOne<T>(value), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The game's side: the answer envelope and what its operations read from "data".
  std::string error;
  if (auto answer = protocol::ParseAnswer(text, &error)) {
    const nlohmann::json& d = answer->data;
    ReadAll<protocol::AppStartData, protocol::LoginData, protocol::UserGameInfoData,
            protocol::UpdateLevelData, protocol::UserSpeedInfoData, protocol::BoxInfoData,
            protocol::TurnTableInfoData, protocol::TurnTableRewardData, protocol::SignViewData,
            protocol::TaskInfoData, protocol::GameVideoViewData, protocol::GrabCarViewData,
            protocol::GrabRewardData, protocol::ExchangeViewData, protocol::ExchangeLogData,
            protocol::CashLogHistoryData, protocol::InviteViewData, protocol::InviteRewardData,
            protocol::ContactUsData>(d);
    (void)game::ReadUserInfo(d);
    if (d.is_object()) {
      for (const auto& [key, member] : d.items()) {
        (void)game::ReadUserInfo(member);
        (void)game::ReadGameInfoValue(member);
        (void)game::ReadGoodsInfoValue(member);
      }
    }
  } else if (error.empty()) {
    __builtin_trap();
  }
  (void)game::ReadGameInfo(text);
  (void)game::ReadGoodsInfo(text);

  // The server's side: every request record from the decrypted request object.
  if (!jf::NestingWithin(text)) return 0;
  const auto request = nlohmann::json::parse(text, nullptr, false);
  if (request.is_discarded()) return 0;
  ReadAll<protocol::LanguageRequest, protocol::UidRequest, protocol::UidLanguageRequest,
          protocol::UidUuidRequest, protocol::UidUuidTypeRequest, protocol::UidUuidLanguageRequest,
          protocol::LoginUserInfo, protocol::LoginRequest, protocol::SaveGameInfoRequest,
          protocol::UpdateLevelRequest, protocol::AppsFlyerRequest, protocol::SignInRequest,
          protocol::TaskRewardRequest, protocol::VideoRewardRequest, protocol::ExchangeRequest,
          protocol::InviteRequest>(request);
  return 0;
}
