// The players table: identity, bans and every member of the player record ("userInfo") that
// the server keeps, plus the board and shop texts.
//
// The gold balance ("bullion") is kept by the ledger (server/core/ledger.h); the column here is
// written only by the ledger, in the same transaction as its row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store/store.h"

namespace server::core {

struct Player {
  std::int64_t uid = 0;
  std::int64_t created_at = 0;  // seconds since 1970 UTC
  bool banned = false;
  std::string ban_reason;

  // The bound social account; empty tp_id when none. "loginState" is 1 when one is bound.
  std::string tp_id;
  std::string tp_name;
  std::string tp_icon;
  std::string tp_type;

  int user_level = 0;       // index of the highest car level unlocked ("userLevel")
  std::int64_t gold = 0;    // the ledger's balance ("bullion")
  std::string coins = "0";  // decimal text without sign ("coins")
  std::int64_t last_save_time = 0;
  std::string wechat_qrcode;              // "WechatQrcode"
  int use_car_id = -1;                    // parking space of the car on the road, -1 for none
  int speed_count_down = 0;               // seconds of speed-up left ("SpeedCountDown")
  std::string earnings_speeds = "0";      // decimal text ("earningsSpeeds")
  std::string invite_code;                // unique per player ("inviteCode")
  int lucky_box = 0;                      // unopened red luck boxes ("luckyBox"; a save's "boxNum")
  std::string game_info;                  // the board text, as saved
  std::optional<std::string> goods_info;  // the shop text, absent when the game sent null

  // 0 not logged in, 1 logged in (an account is bound), 2 banned.
  int LoginState() const { return banned ? 2 : (tp_id.empty() ? 0 : 1); }
};

// What a save stores, after its checks.
struct SavedGame {
  std::string game_info;
  std::optional<std::string> goods_info;
  int use_car_id = -1;
  std::string coins;
  std::string earnings_speeds;
  int speed_count_down = 0;
  int lucky_box = 0;
};

// Access to the players table inside one transaction.
class Players {
 public:
  explicit Players(store::Tx& tx) : tx_(tx) {}

  std::optional<Player> Find(std::int64_t uid);

  // Creates a player from `initial` (its uid, gold and invite code are ignored: the uid is
  // assigned, the invite code is made unique, and the gold is `opening_gold`, which the caller
  // records in the ledger in the same transaction with Ledger::RecordOpening; further gold is
  // credited through the ledger). Returns the player as stored.
  //
  // Where the store can hand out the uid first, this is one insert that reads nothing back:
  // on a store whose writers run at once, the newest players' rows share index pages, and a
  // read of them would make every concurrent creation conflict with this one.
  Player Create(const Player& initial, std::int64_t now, std::int64_t opening_gold = 0);

  void SaveGame(std::int64_t uid, const SavedGame& game, std::int64_t now);
  void SetUserLevel(std::int64_t uid, int user_level);
  void SetCoins(std::int64_t uid, const std::string& coins);
  void SetLuckyBox(std::int64_t uid, int lucky_box);
  void SetSpeedCountDown(std::int64_t uid, int seconds);
  void SetWechatQrcode(std::int64_t uid, const std::string& address);
  void SetBanned(std::int64_t uid, bool banned, const std::string& reason);
  void SetAccount(std::int64_t uid, const std::string& tp_id, const std::string& tp_name,
                  const std::string& tp_icon, const std::string& tp_type);

  // The player bound to a social account, if any.
  std::optional<std::int64_t> FindByAccount(const std::string& tp_id);
  // The player owning an invitation code, if any.
  std::optional<std::int64_t> FindByInviteCode(const std::string& invite_code);

  // Devices: the player a device id belongs to, and (re)attaching a device to a player.
  std::optional<std::int64_t> FindByDevice(const std::string& device_id);
  void AttachDevice(const std::string& device_id, std::int64_t uid, std::int64_t now);
  // Registers a device not known yet to `uid`; false (and nothing written) when the device
  // has a row already. The insert itself checks, so no read of the devices comes before it.
  bool AddDevice(const std::string& device_id, std::int64_t uid, std::int64_t now);
  // Removes a player created in this transaction that turned out not to be needed (nothing
  // refers to it yet).
  void Discard(std::int64_t uid);
  struct Device {
    std::string device_id;
    std::int64_t first_seen = 0;
    std::int64_t last_seen = 0;
  };
  // The player's devices, the one seen last first.
  std::vector<Device> Devices(std::int64_t uid, int limit);

  // Players whose bound account shows `name`, or whose identity provider account is named so.
  std::vector<std::int64_t> FindByName(const std::string& name, int limit);

 private:
  store::Tx& tx_;
};

// The player record as answers carry it ("userInfo", "loginUser"), written by the protocol's
// record (protocol::UserInfo, shared with the game). `token` is "" except in the start-up
// answer.
nlohmann::ordered_json UserInfoJson(const Player& player, std::int64_t now,
                                    const std::string& token = "");

}  // namespace server::core
