/*
 * Reads and writes the players and devices tables through the transaction held by Players, and
 * builds the user info JSON. Whole players are read with kColumns and FromRow, which work by
 * position and must change together. Create has two insert paths, depending on whether the store
 * can reserve a uid beforehand, and both derive the invitation code from that uid. The setters
 * overwrite columns by uid and do not check whether a row matched.
 */
#include "server/core/players.h"

#include <algorithm>

#include "protocol/game_records.h"

namespace server::core {

using store::Null;
using store::Params;
using store::Value;

namespace {

// FromRow reads these by index, from uid at 0 to goods_info at 19. A column inserted in the middle
// shifts every later index there; one added at the end does not.
constexpr const char* kColumns =
    "uid, created_at, banned, ban_reason, tp_id, tp_name, tp_icon, tp_type, user_level, gold, "
    "coins, last_save_time, wechat_qrcode, use_car_id, speed_count_down, earnings_speeds, "
    "invite_code, lucky_box, game_info, goods_info";

Player FromRow(const store::Row& r) {
  Player p;
  p.uid = r.Int(0);
  p.created_at = r.Int(1);
  p.banned = r.Int(2) != 0;
  p.ban_reason = r.Text(3);
  p.tp_id = r.Text(4);
  p.tp_name = r.Text(5);
  p.tp_icon = r.Text(6);
  p.tp_type = r.Text(7);
  p.user_level = static_cast<int>(r.Int(8));
  p.gold = r.Int(9);
  p.coins = r.Text(10);
  p.last_save_time = r.Int(11);
  p.wechat_qrcode = r.Text(12);
  p.use_car_id = static_cast<int>(r.Int(13));
  p.speed_count_down = static_cast<int>(r.Int(14));
  p.earnings_speeds = r.Text(15);
  p.invite_code = r.Text(16);
  p.lucky_box = static_cast<int>(r.Int(17));
  p.game_info = r.Text(18);
  // Read as optional so that NULL stays distinct from an empty text; OptValue keeps the same
  // distinction when writing.
  p.goods_info = r.OptText(19);
  return p;
}

Value OptValue(const std::optional<std::string>& text) {
  if (!text) return Null{};
  return *text;
}

Value I(std::int64_t v) {
  return v;
}

// An invitation code from the uid: a bijective scramble of the 32-bit uid written in a
// 32-letter alphabet without look-alikes, so codes are unique and not sequential.
std::string InviteCodeFor(std::int64_t uid) {
  // Each step below can be undone: xor with a constant, multiplication by an odd number, xor with
  // the value's own right shift. That is why two different 32-bit inputs never give the same code,
  // and a changed step must keep this property. Changing any constant also changes the code that a
  // uid maps to, while codes already stored stay as they are.
  std::uint32_t x = static_cast<std::uint32_t>(uid);
  x ^= 0x5bd1e995u;
  x *= 0x2c1b3c6du;  // odd: invertible modulo 2^32
  x ^= x >> 15;
  x *= 0x297a2d39u;
  x ^= x >> 12;
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string code;
  // Seven characters of 5 bits hold 35 bits, enough for all 32. The last one gets only the 2 bits
  // left over, so it is one of A to D. Six characters would drop those bits and let different uids
  // share a code.
  for (int i = 0; i < 7; ++i) {
    code.push_back(kAlphabet[x & 31u]);
    x >>= 5;
  }
  return code;
}

}  // namespace

std::optional<Player> Players::Find(std::int64_t uid) {
  auto row =
      tx_.QueryOne(std::string("SELECT ") + kColumns + " FROM players WHERE uid = ?", {I(uid)});
  if (!row) return std::nullopt;
  return FromRow(*row);
}

// The uid, created_at, gold and invite_code in `p` are ignored; the returned copy carries the
// values actually stored. The opening gold is only set on the player here: its ledger row comes
// from Ledger::RecordOpening, in the same transaction.
Player Players::Create(const Player& p, std::int64_t now, std::int64_t opening_gold) {
  if (opening_gold < 0) throw store::StoreError("a player cannot open with negative gold");
  Player created = p;
  created.created_at = now;
  created.gold = opening_gold;
  // The 18 values follow the order of kInsertedColumns, with one mark each in kPlaces; a new
  // column must be added to all three. An empty tp_id becomes NULL, the form SetAccount also uses
  // for a player without an account.
  const Params values = {I(now),
                         I(p.banned ? 1 : 0),
                         p.ban_reason,
                         p.tp_id.empty() ? Value(Null{}) : Value(p.tp_id),
                         p.tp_name,
                         p.tp_icon,
                         p.tp_type,
                         I(p.user_level),
                         I(opening_gold),
                         p.coins,
                         I(p.last_save_time),
                         p.wechat_qrcode,
                         I(p.use_car_id),
                         I(p.speed_count_down),
                         p.earnings_speeds,
                         I(p.lucky_box),
                         p.game_info,
                         OptValue(p.goods_info)};
  constexpr const char* kInsertedColumns =
      "created_at, banned, ban_reason, tp_id, tp_name, tp_icon, tp_type, user_level, gold, coins, "
      "last_save_time, wechat_qrcode, use_car_id, speed_count_down, earnings_speeds, lucky_box, "
      "game_info, goods_info";
  constexpr const char* kPlaces = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
  // With the uid known before the insert, the invitation code can be computed first and one
  // statement writes the complete row.
  if (const auto reserved = tx_.ReserveId("players", "uid")) {
    created.uid = *reserved;
    created.invite_code = InviteCodeFor(created.uid);
    Params with_id = {I(created.uid), created.invite_code};
    // The two extra values go in front because the statement names uid and invite_code before the
    // shared columns.
    with_id.insert(with_id.end(), values.begin(), values.end());
    tx_.Exec(std::string("INSERT INTO players (uid, invite_code, ") + kInsertedColumns +
                 ") VALUES (?, ?, " + kPlaces + ")",
             with_id);
    return created;
  }
  // Without a reserved uid, the database assigns it during the insert. The code depends on it, so
  // it has to follow in a second statement.
  auto row = tx_.QueryOne(std::string("INSERT INTO players (") + kInsertedColumns + ") VALUES (" +
                              kPlaces + ") RETURNING uid",
                          values);
  if (!row) throw store::StoreError("creating a player returned no uid");
  created.uid = row->Int(0);
  created.invite_code = InviteCodeFor(created.uid);
  tx_.Exec("UPDATE players SET invite_code = ? WHERE uid = ?",
           {created.invite_code, I(created.uid)});
  return created;
}

// Replaces the whole saved state at once: an absent goods_info overwrites an earlier one with
// NULL. Gold and user_level are not part of a save and keep their values.
void Players::SaveGame(std::int64_t uid, const SavedGame& g, std::int64_t now) {
  tx_.Exec(
      "UPDATE players SET game_info = ?, goods_info = ?, use_car_id = ?, coins = ?, "
      "earnings_speeds = ?, speed_count_down = ?, lucky_box = ?, last_save_time = ? "
      "WHERE uid = ?",
      {g.game_info, OptValue(g.goods_info), I(g.use_car_id), g.coins, g.earnings_speeds,
       I(g.speed_count_down), I(g.lucky_box), I(now), I(uid)});
}

void Players::SetUserLevel(std::int64_t uid, int user_level) {
  tx_.Exec("UPDATE players SET user_level = ? WHERE uid = ?", {I(user_level), I(uid)});
}

void Players::SetCoins(std::int64_t uid, const std::string& coins) {
  tx_.Exec("UPDATE players SET coins = ? WHERE uid = ?", {coins, I(uid)});
}

void Players::SetLuckyBox(std::int64_t uid, int lucky_box) {
  tx_.Exec("UPDATE players SET lucky_box = ? WHERE uid = ?", {I(lucky_box), I(uid)});
}

void Players::SetSpeedCountDown(std::int64_t uid, int seconds) {
  tx_.Exec("UPDATE players SET speed_count_down = ? WHERE uid = ?", {I(seconds), I(uid)});
}

void Players::SetWechatQrcode(std::int64_t uid, const std::string& address) {
  tx_.Exec("UPDATE players SET wechat_qrcode = ? WHERE uid = ?", {address, I(uid)});
}

// Lifting a ban clears the stored reason, whatever `reason` the caller passes.
void Players::SetBanned(std::int64_t uid, bool banned, const std::string& reason) {
  tx_.Exec("UPDATE players SET banned = ?, ban_reason = ? WHERE uid = ?",
           {I(banned ? 1 : 0), banned ? reason : std::string(), I(uid)});
}

// An empty tp_id unlinks the account by storing NULL, after which FindByAccount no longer finds
// the player. The name, icon and type are overwritten too, so the caller must pass the values that
// should remain.
void Players::SetAccount(std::int64_t uid, const std::string& tp_id, const std::string& tp_name,
                         const std::string& tp_icon, const std::string& tp_type) {
  tx_.Exec("UPDATE players SET tp_id = ?, tp_name = ?, tp_icon = ?, tp_type = ? WHERE uid = ?",
           {tp_id.empty() ? Value(Null{}) : Value(tp_id), tp_name, tp_icon, tp_type, I(uid)});
}

std::optional<std::int64_t> Players::FindByAccount(const std::string& tp_id) {
  // An empty id stands for no account and is stored as NULL, so it can name nobody and needs no
  // query.
  if (tp_id.empty()) return std::nullopt;
  auto row = tx_.QueryOne("SELECT uid FROM players WHERE tp_id = ?", {tp_id});
  if (!row) return std::nullopt;
  return row->Int(0);
}

// The code is looked up as given, with no trimming or change of case; InviteCodeFor produces
// upper-case letters and digits.
std::optional<std::int64_t> Players::FindByInviteCode(const std::string& invite_code) {
  if (invite_code.empty()) return std::nullopt;
  auto row = tx_.QueryOne("SELECT uid FROM players WHERE invite_code = ?", {invite_code});
  if (!row) return std::nullopt;
  return row->Int(0);
}

std::optional<std::int64_t> Players::FindByDevice(const std::string& device_id) {
  auto row = tx_.QueryOne("SELECT uid FROM devices WHERE device_id = ?", {device_id});
  if (!row) return std::nullopt;
  return row->Int(0);
}

// Most recently seen first. A limit of zero or less is raised to 1, unlike Ledger::History, which
// returns nothing for it.
std::vector<Players::Device> Players::Devices(std::int64_t uid, int limit) {
  std::vector<Device> out;
  for (const auto& row : tx_.Query("SELECT device_id, first_seen, last_seen FROM devices "
                                   "WHERE uid = ? ORDER BY last_seen DESC LIMIT ?",
                                   {I(uid), I(std::max(limit, 1))})) {
    out.push_back(Device{row.Text(0), row.Int(1), row.Int(2)});
  }
  return out;
}

// Matches the name stored with the player or the name of the linked idp_accounts row. UNION drops
// duplicates, so a player who matches both ways is listed once. The limit applies to the combined
// result, and with no ORDER BY it is not defined which uids are kept when more match.
std::vector<std::int64_t> Players::FindByName(const std::string& name, int limit) {
  std::vector<std::int64_t> out;
  for (const auto& row :
       tx_.Query("SELECT p.uid FROM players p WHERE p.tp_name = ? UNION "
                 "SELECT p.uid FROM players p JOIN idp_accounts a ON a.public_id = p.tp_id "
                 "WHERE a.name = ? LIMIT ?",
                 {name, name, I(std::max(limit, 1))})) {
    out.push_back(row.Int(0));
  }
  return out;
}

// A known device moves to the new uid but keeps its first_seen. Attached to player 1 at time 100
// and to player 2 at 200, it ends with uid 2, first_seen 100 and last_seen 200.
void Players::AttachDevice(const std::string& device_id, std::int64_t uid, std::int64_t now) {
  tx_.Exec(
      "INSERT INTO devices (device_id, uid, first_seen, last_seen) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (device_id) DO UPDATE SET uid = excluded.uid, last_seen = excluded.last_seen",
      {device_id, I(uid), I(now), I(now)});
}

// Unlike AttachDevice, this never takes a device from its present player. False means that the
// device was already recorded, and its row, last_seen included, is unchanged; FindByDevice then
// gives the uid it belongs to.
bool Players::AddDevice(const std::string& device_id, std::int64_t uid, std::int64_t now) {
  return tx_.Exec(
             "INSERT INTO devices (device_id, uid, first_seen, last_seen) VALUES (?, ?, ?, ?) "
             "ON CONFLICT (device_id) DO NOTHING",
             {device_id, I(uid), I(now), I(now)}) > 0;
}

// The statement names only the players table; it does not address devices or ledger rows that
// carry the uid.
void Players::Discard(std::int64_t uid) {
  tx_.Exec("DELETE FROM players WHERE uid = ?", {I(uid)});
}

// `now` is sent beside the last save time, and `token` is passed through without being stored.
// Coins go out as the text they are kept in, whereas gold goes out as a number under "bullion".
nlohmann::ordered_json UserInfoJson(const Player& p, std::int64_t now, const std::string& token) {
  protocol::UserInfo info;
  info.tpName = p.tp_name;
  info.tpIcon = p.tp_icon;
  info.loginState = p.LoginState();
  info.userLevel = p.user_level;
  info.coins = p.coins;
  info.lastSaveTime = p.last_save_time;
  info.nowTime = now;
  info.token = token;
  info.WechatQrcode = p.wechat_qrcode;
  info.useCarId = p.use_car_id;
  info.SpeedCountDown = p.speed_count_down;
  info.earningsSpeeds = p.earnings_speeds;
  info.inviteCode = p.invite_code;
  info.luckyBox = p.lucky_box;
  nlohmann::ordered_json j = protocol::UserInfoToJson(info);
  // The server's uid and gold balance are 64-bit; they are written in full in their places.
  j["uid"] = p.uid;
  j["bullion"] = p.gold;
  return j;
}

}  // namespace server::core
