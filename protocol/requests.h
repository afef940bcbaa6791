// The request objects: the JSON object each operation encrypts into the form field "param",
// with its members in the order the server expects. "uid" is the player's id, "uuid" a
// request identifier (a new GUID per request, the same one on a retry), "languageCode" 0 for
// Chinese and 1 otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/form.h"
#include "protocol/json_fields.h"

namespace protocol {

using json_fields::Field;

// {} (the country list).
struct EmptyRequest {
  static constexpr auto Members() { return std::tuple<>(); }
};

// {"languageCode"}: start-up, contact page.
struct LanguageRequest {
  int languageCode = 1;
  static constexpr auto Members() {
    return std::make_tuple(Field("languageCode", &LanguageRequest::languageCode));
  }
};

// {"uid"}: game state, speed-up information, tasks, shop offers, claw machine, wallet.
struct UidRequest {
  int uid = 0;
  static constexpr auto Members() { return std::make_tuple(Field("uid", &UidRequest::uid)); }
};

// {"uid","languageCode"}: wheel, sign-in week, conversion centre, records, history, invitations.
struct UidLanguageRequest {
  int uid = 0;
  int languageCode = 1;
  static constexpr auto Members() {
    return std::make_tuple(Field("uid", &UidLanguageRequest::uid),
                           Field("languageCode", &UidLanguageRequest::languageCode));
  }
};

// {"uid","uuid"}: flying-gift time and reward.
struct UidUuidRequest {
  int uid = 0;
  std::string uuid;
  static constexpr auto Members() {
    return std::make_tuple(Field("uid", &UidUuidRequest::uid),
                           Field("uuid", &UidUuidRequest::uuid));
  }
};

// {"uid","uuid","type"}: a speed-up (1 = video, 2 = gold) or a claw-machine play (1 = video,
// 2 = gold).
struct UidUuidTypeRequest {
  int uid = 0;
  std::string uuid;
  int type = 0;
  static constexpr auto Members() {
    using T = UidUuidTypeRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("uuid", &T::uuid), Field("type", &T::type));
  }
};

// {"uid","uuid","languageCode"}: one wheel spin.
struct UidUuidLanguageRequest {
  int uid = 0;
  std::string uuid;
  int languageCode = 1;
  static constexpr auto Members() {
    using T = UidUuidLanguageRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("uuid", &T::uuid),
                           Field("languageCode", &T::languageCode));
  }
};

// The account of a social login, sent as JSON text inside LoginRequest::userInfo.
struct LoginUserInfo {
  int uid = 0;
  std::string tpid;
  std::string tpname;
  std::string tpIcon;
  std::string tptype;  // "1" for Facebook
  static constexpr auto Members() {
    using T = LoginUserInfo;
    return std::make_tuple(Field("uid", &T::uid), Field("tpid", &T::tpid),
                           Field("tpname", &T::tpname), Field("tpIcon", &T::tpIcon),
                           Field("tptype", &T::tptype));
  }
};

// {"userInfo","languageCode"}: "userInfo" is a string holding the JSON of LoginUserInfo, and
// after its members the identity provider's signed proof "tpToken" when there is one (the
// server binds an account only on a proof signed for that account id).
struct LoginRequest {
  std::string userInfo;
  int languageCode = 1;
  static constexpr auto Members() {
    return std::make_tuple(Field("userInfo", &LoginRequest::userInfo),
                           Field("languageCode", &LoginRequest::languageCode));
  }
  // A request whose "userInfo" is the compact JSON text of `account`, with "tpToken" = `proof`
  // added last unless `proof` is empty.
  static LoginRequest For(const LoginUserInfo& account, int languageCode,
                          const std::string& proof = "");
};

// The saved game state.
struct SaveGameInfoRequest {
  int uid = 0;
  std::string gameInfo;                  // the board text
  std::optional<std::string> goodsInfo;  // the shop text; null when there is no shop list
  int useCarId = -1;                     // parking space of the car on the road, -1 for none
  std::string coin;                      // decimal digits
  std::string earningsSpeed;             // decimal digits
  int speedCountDown = 0;                // seconds of speed-up left
  int boxNum = 0;                        // unopened red luck boxes
  static constexpr auto Members() {
    using T = SaveGameInfoRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("gameInfo", &T::gameInfo),
                           Field("goodsInfo", &T::goodsInfo), Field("useCarId", &T::useCarId),
                           Field("coin", &T::coin), Field("earningsSpeed", &T::earningsSpeed),
                           Field("speedCountDown", &T::speedCountDown),
                           Field("boxNum", &T::boxNum));
  }
};

struct UpdateLevelRequest {
  int uid = 0;
  int carLevel = 0;
  std::string uuid;
  bool isDouble = false;
  static constexpr auto Members() {
    using T = UpdateLevelRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("carLevel", &T::carLevel),
                           Field("uuid", &T::uuid), Field("isDouble", &T::isDouble));
  }
};

// The install attribution text.
struct AppsFlyerRequest {
  int uid = 0;
  std::string inviteCode;
  static constexpr auto Members() {
    return std::make_tuple(Field("uid", &AppsFlyerRequest::uid),
                           Field("inviteCode", &AppsFlyerRequest::inviteCode));
  }
};

struct SignInRequest {
  int uid = 0;
  int signDay = 0;
  std::string uuid;
  int languageCode = 1;
  static constexpr auto Members() {
    using T = SignInRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("signDay", &T::signDay),
                           Field("uuid", &T::uuid), Field("languageCode", &T::languageCode));
  }
};

// A task reward claim; taskType 1 = daily task, 2 = game task.
struct TaskRewardRequest {
  int uid = 0;
  std::string uuid;
  int taskId = 0;
  int taskType = 0;
  static constexpr auto Members() {
    using T = TaskRewardRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("uuid", &T::uuid),
                           Field("taskId", &T::taskId), Field("taskType", &T::taskType));
  }
};

// The gold of one watched shop video.
struct VideoRewardRequest {
  int uid = 0;
  int rewardType = 0;
  int type = 0;
  std::string uuid;
  static constexpr auto Members() {
    using T = VideoRewardRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("rewardType", &T::rewardType),
                           Field("type", &T::type), Field("uuid", &T::uuid));
  }
};

// A payout request.
struct ExchangeRequest {
  int uid = 0;
  std::string uuid;
  std::string receiveAccounts;
  int cardId = 0;
  int itemId = 0;
  int languageCode = 1;
  static constexpr auto Members() {
    using T = ExchangeRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("uuid", &T::uuid),
                           Field("receiveAccounts", &T::receiveAccounts),
                           Field("cardId", &T::cardId), Field("itemId", &T::itemId),
                           Field("languageCode", &T::languageCode));
  }
};

// A friend's invitation code.
struct InviteRequest {
  int uid = 0;
  std::string inviteCode;
  std::string uuid;
  int languageCode = 1;
  static constexpr auto Members() {
    using T = InviteRequest;
    return std::make_tuple(Field("uid", &T::uid), Field("inviteCode", &T::inviteCode),
                           Field("uuid", &T::uuid), Field("languageCode", &T::languageCode));
  }
};

// The request object of each operation.
using AppStartRequest = LanguageRequest;
using GetUserGameInfoRequest = UidRequest;
using GetUserSpeedInfoRequest = UidRequest;
using UseSpeedRequest = UidUuidTypeRequest;
using FlyBoxTimeRequest = UidUuidRequest;
using FlyBoxRewardRequest = UidUuidRequest;
using CountryListRequest = EmptyRequest;
using TurnTableInfoRequest = UidLanguageRequest;
using TurnTableRequest = UidUuidLanguageRequest;
using SignViewRequest = UidLanguageRequest;
using TaskInfoRequest = UidRequest;
using VideoInfoRequest = UidRequest;
using ClawMachineInfoRequest = UidRequest;
using UseClawMachineRequest = UidUuidTypeRequest;
using ConversionInfoRequest = UidLanguageRequest;
using ConversionRecordsRequest = UidLanguageRequest;
using BalanceOfPaymentsRequest = UidLanguageRequest;
using MyWalletRequest = UidRequest;
using InviteInfoRequest = UidLanguageRequest;
using ContactUsRequest = LanguageRequest;

// The text that is encrypted: the JSON writer's indented layout, one member per line.
std::string RequestText(const nlohmann::ordered_json& request);

template <json_fields::Record T>
std::string RequestText(const T& request) {
  return RequestText(json_fields::Write(request));
}

// The form of an operation: optional plain fields first (the start-up's "device"), then
// "param" = the hexadecimal AES encryption of RequestText(request) under `key`. Throws
// CodecError for a key that is not 16 bytes.
FormFields RequestForm(std::string_view key, const nlohmann::ordered_json& request,
                       const FormFields& plainFieldsFirst = {});

template <json_fields::Record T>
FormFields RequestForm(std::string_view key, const T& request,
                       const FormFields& plainFieldsFirst = {}) {
  return RequestForm(key, json_fields::Write(request), plainFieldsFirst);
}

// The server's side: the decrypted and parsed "param" of a form body. Absent, with a
// description in `error` when given, when the field is missing, does not decrypt, is nested
// more deeply than json_fields::kMaxNesting or is not a JSON object.
std::optional<nlohmann::ordered_json> ReadRequestParam(std::string_view key, const FormFields& form,
                                                       std::string* error = nullptr);

}  // namespace protocol
