// The server's paths. The full address of an operation is the base address (`DOMAIN_NAME`,
// a setting: scheme and host without a trailing "/") immediately followed by the path.
// Paths are sent exactly as written, capitals included.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

struct NetworkCommunicationURL {
  // Default base address: the local server that `make run` starts.
  static constexpr std::string_view DOMAIN_NAME = "http://127.0.0.1:8640";

  static constexpr std::string_view INTERFACE_APP_START = "/comm/appstart";
  static constexpr std::string_view INTERFACE_SEND_LOGIN = "/comm/login";
  static constexpr std::string_view INTERFACE_GET_USERGAMEINFO = "/velotrixGame/userGameInfo";
  static constexpr std::string_view INTERFACE_SAVE_USERGAMEINFO = "/velotrixGame/saveGameInfo";
  static constexpr std::string_view INTERFACE_UPDATELEVEL = "/velotrixGame/updateLevel";
  static constexpr std::string_view INTERFACE_USERSPEEDINFO = "/velotrixReward/userSpeedInfo";
  static constexpr std::string_view INTERFACE_USESPEED = "/velotrixReward/userSpeed";
  static constexpr std::string_view INTERFACE_GETFLYBOXTIME = "/velotrixReward/boxInfo";
  static constexpr std::string_view INTERFACE_FLYBOXREWARD = "/velotrixReward/boxReward";
  static constexpr std::string_view INTERFACE_CHOOSE_COUNTRY = "/ios/area";
  static constexpr std::string_view INTERFACE_SEND_APPSFLAYERINFO = "/userCenter/appsflyerInstall";
  static constexpr std::string_view INTERFACE_GET_TURNTABLEINFO = "/roulette/item";
  static constexpr std::string_view INTERFACE_TURNTABLE = "/roulette/getLuckyReward";
  static constexpr std::string_view INTERFACE_GET_SIGNINFO = "/velotrixReward/signView";
  static constexpr std::string_view INTERFACE_SIGNIN = "/velotrixReward/sign";
  static constexpr std::string_view INTERFACE_GETTASkINFO =
      "/velotrixGame/TaskCenter/dailyTaskView";
  static constexpr std::string_view INTERFACE_GETTASkREWARD = "/velotrixGame/TaskCenter/taskReward";
  static constexpr std::string_view INTERFACE_GAMEWATCHVIDOINFO = "/velotrixReward/gameVideoView";
  static constexpr std::string_view INTERFACE_SEND_FINISH_VIDEOREWARD =
      "/velotrixReward/gameVideoReward";
  static constexpr std::string_view INTERFACE_CLAWMACHINEINFO = "/velotrixReward/grabCarView";
  static constexpr std::string_view INTERFACE_USECLAWMACHINE = "/velotrixReward/grabReward";
  static constexpr std::string_view INTERFACE_GET_CONVERSIONINFO = "/userCenter/exchangeView";
  static constexpr std::string_view INTERFACE_SEND_CONVERSION = "/userCenter/exchange";
  static constexpr std::string_view INTERFACE_SEND_CONVERSIONRECORDS = "/userCenter/exchangeLog";
  static constexpr std::string_view INTERFACE_GET_BANACEOFPAUMENTS_INFO =
      "/userCenter/cashLogHistory";
  static constexpr std::string_view INTERFACE_MYWALLET = "/userCenter/MyWallet";
  static constexpr std::string_view INTERFACE_GET_INVITE_INFO = "/userCenter/inviteView";
  static constexpr std::string_view INTERFACE_INVITE_FRIEND = "/userCenter/invite";
  static constexpr std::string_view INTERFACE_GET_CONTACTURL_INFO = "/userCenter/contactUs";
  // Reserved: no operation sends to it.
  static constexpr std::string_view INTERFACE_GET_GLADSINFO = "/userCenter/appActivities";

  // One row of the table: the constant's name and its path.
  struct Entry {
    std::string_view name;
    std::string_view path;
  };
  static const std::array<Entry, 30>& All();

  // The constant of `path` (exact match, capitals included); absent for an unknown path.
  static std::optional<Entry> Find(std::string_view path);

  // `domain` (a trailing "/" removed) immediately followed by `path`.
  static std::string Address(std::string_view domain, std::string_view path);
};

}  // namespace protocol
