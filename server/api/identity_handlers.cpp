// Start-up ("/comm/appstart") and login ("/comm/login").
//
// Start-up finds the device's player by the "deviceId" of the plain "device" field, creating a
// guest on first sight, and issues a new access token. Login binds an account of the identity
// provider, but only on a proof the provider signed for exactly that account id.
#include "protocol/network_url.h"
#include "protocol/requests.h"
#include "server/api/handlers.h"
#include "server/core/identity.h"
#include "server/core/service.h"
#include "server/rules/progress.h"

namespace server::api {

using core::Answer;
using core::BadInput;
using core::Context;

namespace {

struct Texts {
  rules::LocalText no_device{"无法识别设备，请重新启动游戏。",
                             "The device could not be identified. Please restart the game."};
  rules::LocalText banned{"该账号已被封禁。", "This account has been banned."};
  rules::LocalText unproven{"账号验证失败，请重新登录。",
                            "The account could not be verified. Please sign in again."};
  rules::LocalText login_ok{"登录成功", "Signed in"};
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

// The device id of the start-up's "device" text, or absent when it is missing or malformed.
std::optional<std::string> DeviceId(const Context& ctx) {
  auto device = protocol::FindFormField(ctx.form, "device");
  if (!device || device->size() > 8192 || device->find('\0') != std::string::npos ||
      core::JsonDepth(*device) > core::kMaxJsonDepth) {
    return std::nullopt;
  }
  const auto j = nlohmann::json::parse(*device, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto* id = protocol::json_fields::FindMember(j, "deviceId");
  if (!id || !id->is_string()) return std::nullopt;
  std::string text = id->get<std::string>();
  if (!core::IsGuid(text)) return std::nullopt;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// A new guest with the starting state of the rules, as stored (its starting gold included,
// which RecordStartingGold then enters in the ledger).
static core::Player NewGuest(const Context& ctx) {
  const auto& start = ctx.rules.new_player;
  core::Player p;
  p.coins = start.coins;
  p.user_level = start.user_level;
  p.game_info = rules::NewPlayerGameInfo(start);
  p.goods_info = rules::NewPlayerGoodsInfo(start, ctx.language_code);
  p.last_save_time = ctx.now;
  return ctx.players().Create(p, ctx.now, std::max<std::int64_t>(start.gold, 0));
}

static void RecordStartingGold(const Context& ctx, const core::Player& guest) {
  if (guest.gold > 0) {
    ctx.ledger().RecordOpening(guest.uid, guest.gold, "new_player", "", "starting gold");
  }
}

static core::Player CreateGuest(const Context& ctx) {
  core::Player guest = NewGuest(ctx);
  RecordStartingGold(ctx, guest);
  return guest;
}

// Start-up looks the device up in a read before its transaction: a device seen there is
// looked up again inside it (a login may have moved it to another player since); a device not
// seen there gets a new guest, and the insert of its row is what proves it is still unknown. So
// the transaction of a new device reads nothing that other start-ups write: on a store whose
// writers run at once, two new devices whose ids share an index page would otherwise conflict
// (each read the page the other wrote), and every start-up of a crowd of new players would
// have to run again. A new guest's rows are not read back either (see Players::Create).
static Answer AppStartWith(Context& ctx, const std::optional<std::string>& device,
                           bool seen_before) {
  if (rules::ClientOutdated(ctx.rules.client, ctx.app_version)) {
    Answer a;
    a.code = 2;
    a.msg = ctx.Text(ctx.rules.client.update_message);
    a.data = {{"updateUrl", ctx.rules.client.update_url}};
    a.rollback = true;
    return a;
  }
  if (!device) return Answer::Refuse(0, ctx.Text(T().no_device));
  auto players = ctx.players();
  std::optional<core::Player> player;
  std::optional<std::int64_t> known;
  if (seen_before) known = players.FindByDevice(*device);
  if (!known) {
    core::Player guest = NewGuest(ctx);
    if (players.AddDevice(*device, guest.uid, ctx.now)) {
      RecordStartingGold(ctx, guest);
      player = std::move(guest);
    } else {
      // Another start-up of this device registered it meanwhile: its player it is.
      players.Discard(guest.uid);
      known = players.FindByDevice(*device);
      if (!known) throw store::StoreError("the device's row is neither there nor insertable");
    }
  }
  if (known) players.AttachDevice(*device, *known, ctx.now);
  const std::int64_t uid = known ? *known : player->uid;
  const std::string token = core::IssueAccessToken(ctx.tx, uid, *device, ctx.now);
  if (known) player = players.Find(uid);
  if (!player) throw store::StoreError("the device's player is missing");
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  data["isNewUser"] = rules::IsNewUser(player->user_level);
  data["userInfo"] = core::UserInfoJson(*player, ctx.now, token);
  data["boxNum"] = known ? rules::FlyingGiftsLeft(ctx.tx, ctx.rules, uid, ctx.now)
                         : std::max(ctx.rules.flying_gift.per_day, 0);
  data["isViewExchange"] = ctx.rules.new_player.view_exchange ? 1 : 0;
  return Answer::Ok(std::move(data));
}

core::Handler PrepareAppStart(Context& before) {
  auto device = DeviceId(before);
  const bool seen = device && before.players().FindByDevice(*device).has_value();
  return
      [device = std::move(device), seen](Context& ctx) { return AppStartWith(ctx, device, seen); };
}

Answer Login(Context& ctx) {
  const std::string text = ctx.String("userInfo");
  if (core::JsonDepth(text) > core::kMaxJsonDepth) throw BadInput("\"userInfo\" nests too deeply");
  const auto inner = nlohmann::json::parse(text, nullptr, false);
  if (!inner.is_object()) throw BadInput("\"userInfo\" is not a JSON object text");
  Context view{ctx.path,        ctx.uid,      inner,      ctx.form,   ctx.language_code,
               ctx.app_version, ctx.uuid,     ctx.now,    ctx.now_ms, ctx.tx,
               ctx.rules,       ctx.settings, ctx.random, ctx.token};
  const std::int64_t uid = view.Int("uid", 1, INT64_MAX);
  const std::string tp_id = view.String("tpid");
  const std::string tp_name = view.OptString("tpname").value_or("");
  const std::string tp_icon = view.OptString("tpIcon").value_or("");
  const std::string tp_type = view.OptString("tptype").value_or("");
  const auto proof = view.OptString("tpToken");
  if (tp_name.size() > 256 || tp_icon.size() > 1024 || tp_type.size() > 16 || tp_id.size() > 128) {
    throw BadInput("a member of \"userInfo\" is too long");
  }

  // The caller must hold the token of the uid it names.
  const auto check =
      core::CheckAccessToken(ctx.tx, ctx.token, uid, ctx.now, ctx.settings.token_lifetime_seconds);
  const auto* owner = &check.owner;
  auto players = ctx.players();
  auto caller = check.valid() ? players.Find(uid) : std::nullopt;
  if (!caller) return Answer::Refuse(9, ctx.Text(check.RefusalText()));
  if (caller->banned) {
    Answer a = Answer::Refuse(9, ctx.Text(T().banned));
    a.data = {{"loginState", 2}};
    return a;
  }

  // Never bind on an id the provider has not signed.
  if (!proof || proof->empty()) return Answer::Refuse(0, ctx.Text(T().unproven));
  const core::FixedClock clock(ctx.now_ms);
  const core::IdentityProvider provider(ctx.settings, clock);
  const auto claims = provider.Verify(*proof);
  if (!claims || claims->id != tp_id) return Answer::Refuse(0, ctx.Text(T().unproven));

  // The provider's name is the proven one; a picture address must be a web address.
  const std::string name = claims->name;
  const std::string icon =
      tp_icon.starts_with("http://") || tp_icon.starts_with("https://") ? tp_icon : "";
  std::int64_t target = uid;
  if (auto bound = players.FindByAccount(tp_id)) {
    target = *bound;
    if (target == uid) {
      players.SetAccount(uid, tp_id, name, icon, tp_type);
    } else {
      // The account already has its player: this device continues with that player.
      players.AttachDevice(owner->device_id, target, ctx.now);
    }
  } else if (caller->tp_id.empty()) {
    players.SetAccount(uid, tp_id, name, icon, tp_type);
  } else {
    // The caller belongs to another account; binding would take that account's progress
    // away from it, so the new account starts as a new player on this device.
    target = CreateGuest(ctx).uid;
    players.SetAccount(target, tp_id, name, icon, tp_type);
    players.AttachDevice(owner->device_id, target, ctx.now);
  }
  const auto record = players.Find(target);
  if (!record) throw store::StoreError("the bound player is missing");
  if (record->banned) {
    Answer a = Answer::Refuse(9, ctx.Text(T().banned));
    a.data = {{"loginState", 2}};
    return a;
  }
  nlohmann::ordered_json data = {{"loginUser", core::UserInfoJson(*record, ctx.now)}};
  return Answer::Ok(std::move(data), ctx.Text(T().login_ok));
}

using U = protocol::NetworkCommunicationURL;

void RegisterIdentityHandlers(core::Router& router) {
  router.AddPrepared(U::INTERFACE_APP_START, PrepareAppStart,
                     {.needs_player = false, .idempotent = false, .reads_first = true});
  router.Add(U::INTERFACE_SEND_LOGIN, Login, core::kOpenRoute);
}

}  // namespace server::api
