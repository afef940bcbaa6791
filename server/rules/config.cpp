/*
 * Builds the game's rule set from TOML text, checks it and writes it back as commented TOML.
 * Loading starts from default rules, lets one reader per table overwrite only the keys that are
 * present, reloads the time zone and then runs the cross-field checks, so a caller gets either a
 * complete checked configuration or an exception. Readers note each key they are asked for, which
 * lets them refuse unknown ones at the end of a table. The writer emits the same section and key
 * names the readers expect, so a new rule has to be added on both sides. The remaining functions
 * derive values from the rules: level rewards, a new player's starting texts, day numbers and
 * version comparisons.
 */
#include "server/rules/config.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "protocol/decimal_text.h"
#include "server/rules/period.h"

namespace server::rules {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
// The limit also leaves room in an int: a configured amount can be added to another without
// passing 2,147,483,647.
constexpr int kGoldMax = 100'000'000;  // no single reward or price beyond this
// Seven days, 604,800 seconds.
constexpr int kSecondsMax = 7 * 24 * 3600;
constexpr int kCountMax = 100'000;

// Shorthand for the default lists further down; the Chinese text comes first, the English second.
LocalText L(std::string zh, std::string en) {
  return LocalText{std::move(zh), std::move(en)};
}

using protocol::IsDecimalText;

std::string Where(const toml::node& node) {
  const auto& src = node.source();
  if (src.begin.line == 0) return "";
  return " (line " + std::to_string(src.begin.line) + ", column " +
         std::to_string(src.begin.column) + ")";
}

// Reads the keys of one table, remembering which it used so that a misspelt key is reported
// instead of silently ignored.
class TableReader {
 public:
  // Keeps a reference to the table, not a copy, so the parsed document must outlive the reader.
  // The path, such as "rules.wheel", is used only as the prefix of error messages.
  TableReader(const toml::table& table, std::string path) : table_(table), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Never returns, which the typed readers rely on: after a failed type check they dereference the
  // value without testing it again. Pass nullptr for `node` when there is no position to report.
  [[noreturn]] void Fail(const std::string& key, const std::string& what,
                         const toml::node* node) const {
    throw RulesConfigError(path_ + "." + key + ": " + what + (node ? Where(*node) : ""));
  }

  // Marks the key as known even when the table lacks it, and returns null in that case. Every read
  // has to pass through here, otherwise Finish would refuse the key as unknown.
  const toml::node* Get(const char* key) {
    used_.insert(key);
    return table_.get(key);
  }

  // A missing key leaves `out` untouched, which is how defaults survive a partial configuration;
  // the other typed readers do the same. `min` and `max` are both allowed values.
  void Int(const char* key, int& out, int min, int max) {
    const toml::node* node = Get(key);
    if (!node) return;
    auto value = node->value<int64_t>();
    // value() alone may convert other types, so is_integer() is what refuses a float such as 5.0.
    // The range test runs on the 64-bit value, before the cast to int could cut anything off.
    if (!node->is_integer() || !value || *value < min || *value > max) {
      Fail(key, "expected an integer from " + std::to_string(min) + " to " + std::to_string(max),
           node);
    }
    out = static_cast<int>(*value);
  }

  void Bool(const char* key, bool& out) {
    const toml::node* node = Get(key);
    if (!node) return;
    if (!node->is_boolean()) Fail(key, "expected true or false", node);
    out = *node->value<bool>();
  }

  void String(const char* key, std::string& out, bool allow_empty = true) {
    const toml::node* node = Get(key);
    if (!node) return;
    if (!node->is_string()) Fail(key, "expected a text", node);
    std::string value = *node->value<std::string>();
    if (!allow_empty && value.empty()) Fail(key, "must not be empty", node);
    out = std::move(value);
  }

  // The number has to be quoted in the TOML: coins = "1000" is accepted, coins = 1000 is refused.
  void Decimal(const char* key, std::string& out) {
    const toml::node* node = Get(key);
    if (!node) return;
    if (!node->is_string() || !IsDecimalText(*node->value<std::string>())) {
      Fail(key, "expected a text of decimal digits without sign, such as \"1000\"", node);
    }
    out = *node->value<std::string>();
  }

  // The two languages are read separately, so { en = "Shop" } replaces the English text and keeps
  // the Chinese one. The inner reader refuses any key other than zh and en.
  void Text(const char* key, LocalText& out) {
    const toml::node* node = Get(key);
    if (!node) return;
    const toml::table* t = node->as_table();
    if (!t) Fail(key, "expected a table { zh = \"...\", en = \"...\" }", node);
    TableReader inner(*t, path_ + "." + key);
    inner.String("zh", out.zh);
    inner.String("en", out.en);
    inner.Finish();
  }

  // The tables of an array of tables, or null when the key is missing.
  const toml::array* Tables(const char* key) {
    const toml::node* node = Get(key);
    if (!node) return nullptr;
    const toml::array* a = node->as_array();
    // An empty array holds no tables to test, so it is let through separately. Writing `board =
    // []` is the way to empty a list, as opposed to leaving the key out, which keeps the defaults.
    if (!a || !a->is_array_of_tables()) {
      if (!(a && a->empty())) Fail(key, "expected an array of tables", node);
    }
    return a;
  }

  const toml::table* Table(const char* key) {
    const toml::node* node = Get(key);
    if (!node) return nullptr;
    if (!node->is_table()) Fail(key, "expected a table", node);
    return node->as_table();
  }

  // Reads the sub-table `key`, when present, with its own reader (path "<path>.<key>"), and
  // refuses keys that `read` did not ask for.
  template <class Read>
  void Section(const char* key, Read&& read) {
    if (const toml::table* t = Table(key)) {
      TableReader s(*t, path_ + "." + key);
      read(s);
      // Has to come after `read`, since only then are all the known keys recorded.
      s.Finish();
    }
  }

  // Call it once, after the last read of the table; a key read later would be reported as unknown.
  // It throws at the first key nobody asked for, so a typing error like "spin_per_day" stops the
  // load.
  void Finish() const {
    for (const auto& [key, node] : table_) {
      if (!used_.contains(std::string(key.str()))) {
        throw RulesConfigError(path_ + "." + std::string(key.str()) + ": unknown key" +
                               Where(node));
      }
    }
  }

 private:
  const toml::table& table_;
  std::string path_;
  std::set<std::string, std::less<>> used_;
};

// Runs `fn` on each table of the list with a reader of its own, whose path carries a 0-based
// index, so the second wheel slot reports as "rules.wheel.slots[1]". Does nothing when the key is
// missing. Unknown keys are checked per element, after `fn` returns.
template <typename Fn>
void ForEachTable(TableReader& parent, const char* key, Fn&& fn) {
  const toml::array* a = parent.Tables(key);
  if (!a) return;
  std::size_t i = 0;
  for (const toml::node& node : *a) {
    TableReader r(*node.as_table(), parent.path() + "." + key + "[" + std::to_string(i) + "]");
    fn(r);
    r.Finish();
    ++i;
  }
}

void ReadNewPlayer(TableReader& r, NewPlayerRules& c) {
  r.Decimal("coins", c.coins);
  r.Int("gold", c.gold, 0, kGoldMax);
  r.Int("user_level", c.user_level, 0, kMaxCarIndex);
  // Asking for the list first tells a missing key from an empty list: missing keeps the default
  // cars, present replaces all of them. Asking again inside ForEachTable only marks the same key a
  // second time.
  if (const toml::array* a = r.Tables("board")) {
    c.board.clear();
    (void)a;
    ForEachTable(r, "board", [&](TableReader& t) {
      CarPlacement p;
      t.Int("index", p.index, 0, kMaxCarIndex);
      t.Int("parking_index", p.parking_index, 0, kParkingSpaces - 1);
      c.board.push_back(p);
    });
  }
  r.Int("shop_level", c.shop_level, 1, kCountMax);
  r.Int("shop_video_times", c.shop_video_times, 0, kCountMax);
  r.Text("shop_name", c.shop_name);
  r.Bool("view_exchange", c.view_exchange);
}

void ReadLevelUp(TableReader& r, LevelUpRules& c) {
  r.Int("plain_base", c.plain_base, 0, kGoldMax);
  // Dividing by the number of cars keeps the per-level part within kGoldMax up to the highest
  // level. Base and factor can still push the total beyond it, which ValidateRulesConfig checks
  // level by level.
  r.Int("plain_per_level", c.plain_per_level, 0, kGoldMax / kCarCount);
  r.Int("extra_factor", c.extra_factor, 0, 100);
  if (r.Tables("overrides")) {
    c.overrides.clear();
    ForEachTable(r, "overrides", [&](TableReader& t) {
      LevelRewardOverride o;
      t.Int("level", o.level, 1, kMaxCarIndex);
      t.Int("plain", o.reward.plain, 0, kGoldMax);
      t.Int("extra", o.reward.extra, 0, kGoldMax);
      c.overrides.push_back(o);
    });
  }
}

void ReadWheel(TableReader& r, WheelRules& c) {
  r.Int("spins_per_day", c.spins_per_day, 0, kCountMax);
  if (r.Tables("slots")) {
    c.slots.clear();
    ForEachTable(r, "slots", [&](TableReader& t) {
      WheelSlot s;
      t.Int("id", s.id, 1, kWheelSlotCount);
      // The enum is read through a plain int, and the limits 1 to 3 are applied before the cast
      // back, so no value without a meaning gets into the slot. A missing key keeps the default
      // type.
      int type = static_cast<int>(s.reward_type);
      t.Int("reward_type", type, 1, 3);
      s.reward_type = static_cast<WheelRewardType>(type);
      t.Int("reward_num", s.reward_num, 0, kGoldMax);
      t.Int("weight", s.weight, 0, 1'000'000);
      t.Text("name", s.name);
      t.String("image", s.image);
      c.slots.push_back(std::move(s));
    });
  }
}

// Serves both task groups, which differ only in key and target list. Each element starts from a
// fresh TaskRule, so a key left out takes the struct's default and not the value of the task it
// replaces.
void ReadTaskList(TableReader& r, const char* key, std::vector<TaskRule>& list) {
  if (!r.Tables(key)) return;
  list.clear();
  ForEachTable(r, key, [&](TableReader& t) {
    TaskRule task;
    t.Int("id", task.id, 1, kIntMax);
    // Starts from the name of the default event, so a task without an "event" key passes the
    // lookup below unchanged.
    std::string event(TaskEventName(task.event));
    t.String("event", event);
    if (!TaskEventFromName(event, task.event)) {
      // The names in this message are typed out by hand; a new event has to be added here, in
      // TaskEventName and in the comment RulesToml writes.
      t.Fail("event",
             "unknown event \"" + event +
                 "\"; expected spin, speed_up, claw_play, flying_gift, video_offer, sign_in, "
                 "level_up or purchase",
             nullptr);
    }
    t.Int("target", task.target, 1, kCountMax);
    t.Int("reward", task.reward, 0, kGoldMax);
    t.Int("jump_type", task.jump_type, 0, 100);
    t.Text("title", task.title);
    t.String("icon", task.icon);
    list.push_back(std::move(task));
  });
}

// Overwrites `c` in place, section by section, so an exception leaves it partly changed. The
// caller passes a local object that is dropped in that case.
void ReadRules(const toml::table& rules, RulesConfig& c) {
  TableReader r(rules, "rules");
  r.Section("new_player", [&](TableReader& s) { ReadNewPlayer(s, c.new_player); });
  r.Section("level_up", [&](TableReader& s) { ReadLevelUp(s, c.level_up); });
  r.Section("flying_gift", [&](TableReader& s) {
    s.Int("per_day", c.flying_gift.per_day, 0, kCountMax);
    s.Int("reward_seconds", c.flying_gift.reward_seconds, 0, kSecondsMax);
  });
  r.Section("speed_up", [&](TableReader& s) {
    s.Int("per_day", c.speed_up.per_day, 0, kCountMax);
    s.Int("video_seconds", c.speed_up.video_seconds, 1, kSecondsMax);
    s.Int("gold_seconds", c.speed_up.gold_seconds, 1, kSecondsMax);
    s.Int("gold_price", c.speed_up.gold_price, 0, kGoldMax);
  });
  r.Section("wheel", [&](TableReader& s) { ReadWheel(s, c.wheel); });
  r.Section("claw", [&](TableReader& s) {
    s.Int("gold_plays_per_day", c.claw.gold_plays_per_day, 0, kCountMax);
    s.Int("video_plays_per_day", c.claw.video_plays_per_day, 0, kCountMax);
    s.Int("gold_price", c.claw.gold_price, 0, kGoldMax);
    s.Int("min_levels_below", c.claw.min_levels_below, 0, kMaxCarIndex);
    s.Int("max_levels_below", c.claw.max_levels_below, 0, kMaxCarIndex);
    s.Int("unlock_level", c.claw.unlock_level, 0, kMaxCarIndex);
  });
  r.Section("sign_in", [&](TableReader& s) {
    // A list of plain integers, so it goes through Get and not Tables. Only the single values are
    // checked here; the length of seven is left to ValidateRulesConfig.
    if (const toml::node* node = s.Get("rewards")) {
      const toml::array* a = node->as_array();
      if (!a) s.Fail("rewards", "expected an array of seven integers", node);
      c.sign_in.rewards.clear();
      for (const toml::node& v : *a) {
        auto n = v.value<int64_t>();
        if (!v.is_integer() || !n || *n < 0 || *n > kGoldMax) {
          s.Fail("rewards", "expected integers from 0 to " + std::to_string(kGoldMax), &v);
        }
        c.sign_in.rewards.push_back(static_cast<int>(*n));
      }
    }
    s.Bool("reset_on_missed_day", c.sign_in.reset_on_missed_day);
  });
  r.Section("tasks", [&](TableReader& s) {
    ReadTaskList(s, "daily", c.tasks.daily);
    ReadTaskList(s, "game", c.tasks.game);
  });
  r.Section("video_offers", [&](TableReader& s) {
    if (s.Tables("offers")) {
      c.video_offers.offers.clear();
      ForEachTable(s, "offers", [&](TableReader& o) {
        VideoOffer offer;
        o.Int("type", offer.type, 0, kIntMax);
        o.Int("reward_type", offer.reward_type, 0, kIntMax);
        o.Int("videos_per_day", offer.videos_per_day, 0, kCountMax);
        o.Int("reward", offer.reward, 0, kGoldMax);
        o.Text("name", offer.name);
        c.video_offers.offers.push_back(std::move(offer));
      });
    }
  });
  r.Section("client", [&](TableReader& s) {
    // Must not be empty, but its form is not checked here; ValidateRulesConfig refuses text that
    // is not a dotted number.
    s.String("min_version", c.client.min_version, false);
    s.String("update_url", c.client.update_url);
    s.Text("update_message", c.client.update_message);
  });
  // Not read through Section, because LoadAccountRules does its own check for unknown keys and
  // Finish on an unused reader would refuse them all. Its exception is turned into
  // RulesConfigError, the one type that LoadRulesConfig catches to add the source name.
  if (const toml::table* t = r.Table("account")) {
    try {
      LoadAccountRules(*t, c.account);
    } catch (const AccountRulesError& e) {
      throw RulesConfigError(e.what());
    }
  }
  r.Section("period", [&](TableReader& s) { s.String("time_zone", c.period.time_zone, false); });
  r.Section("plausibility", [&](TableReader& s) {
    PlausibilityRules& p = c.plausibility;
    s.Int("board_levels_below", p.board_levels_below, 0, 87);
    // The upper limits are 24 hours for the base and one hour per level, in milliseconds.
    s.Int("level_up_base_ms", p.level_up_base_ms, 0, 86'400'000);
    s.Int("level_up_ms_per_level", p.level_up_ms_per_level, 0, 3'600'000);
    s.Int("invite_min_level", p.invite_min_level, 0, 87);
  });
  r.Finish();
}

// --- Writing -------------------------------------------------------------------------------

std::string Quote(std::string_view s) {
  return TomlQuote(s);
}

std::string Text(const LocalText& t) {
  return TomlLocalText(t);
}

// Collects TOML text in the order of the calls. A key belongs to the header written last, so a
// section's plain keys have to be written before any array header below it.
class Writer {
 public:
  void Comment(std::string_view c) { out_ << "# " << c << "\n"; }
  void Blank() { out_ << "\n"; }
  void Header(std::string_view h) { out_ << "[" << h << "]\n"; }
  void ArrayHeader(std::string_view h) { out_ << "[[" << h << "]]\n"; }
  // `value` goes out as it is and must already be valid TOML, such as "[]" or "12"; Str and Txt do
  // the quoting for texts. The comment shares the line, so it must not contain a line break.
  void Key(std::string_view key, const std::string& value, std::string_view comment = {}) {
    out_ << key << " = " << value;
    if (!comment.empty()) out_ << "  # " << comment;
    out_ << "\n";
  }
  void Int(std::string_view key, int v, std::string_view comment = {}) {
    Key(key, std::to_string(v), comment);
  }
  void Bool(std::string_view key, bool v, std::string_view comment = {}) {
    Key(key, v ? "true" : "false", comment);
  }
  void Str(std::string_view key, std::string_view v, std::string_view comment = {}) {
    Key(key, Quote(v), comment);
  }
  void Txt(std::string_view key, const LocalText& v, std::string_view comment = {}) {
    Key(key, Text(v), comment);
  }
  std::string str() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

}  // namespace

// --- Defaults of the lists -----------------------------------------------------------------

WheelRules::WheelRules() {
  using T = WheelRewardType;
  // The weights add up to 100, so each reads as a percentage: slot 1 comes up 30 times in 100,
  // slot 8 twice. Ids must run from 1 in list order, or ValidateRulesConfig refuses the list. For
  // kCoins the third value is seconds of earnings, not a number of coins.
  slots = {
      {1, T::kGold, 10, 30, L("10金条", "10 Gold"), "wheel/1.png"},
      {2, T::kCoins, 60, 20, L("60秒收益", "60s of coins"), "wheel/2.png"},
      {3, T::kGold, 20, 15, L("20金条", "20 Gold"), "wheel/3.png"},
      {4, T::kRedBox, 1, 10, L("红包", "Red box"), "wheel/4.png"},
      {5, T::kGold, 50, 8, L("50金条", "50 Gold"), "wheel/5.png"},
      {6, T::kCoins, 300, 10, L("300秒收益", "300s of coins"), "wheel/6.png"},
      {7, T::kGold, 100, 5, L("100金条", "100 Gold"), "wheel/7.png"},
      {8, T::kGold, 500, 2, L("500金条", "500 Gold"), "wheel/8.png"},
  };
}

TaskRules::TaskRules() {
  using E = TaskEvent;
  // jump_type: 1 wheel, 3 shop videos, 4 speed-up, 5 claw machine, 6 flying gift, 2 nothing.
  daily = {
      {1, E::kSignIn, 1, 10, 2, L("每日签到", "Sign in today"), "tasks/gold.png"},
      {2, E::kSpin, 3, 20, 1, L("转动幸运转盘3次", "Spin the lucky wheel 3 times"),
       "tasks/gold.png"},
      {3, E::kVideoOffer, 2, 20, 3, L("观看商店视频2次", "Watch 2 shop videos"), "tasks/gold.png"},
      {4, E::kSpeedUp, 2, 20, 4, L("加速2次", "Speed up 2 times"), "tasks/gold.png"},
      {5, E::kClawPlay, 1, 30, 5, L("玩1次抓娃娃机", "Play the claw machine once"),
       "tasks/gold.png"},
      {6, E::kFlyingGift, 3, 20, 6, L("领取3个飞行礼物", "Collect 3 flying gifts"),
       "tasks/gold.png"},
      {7, E::kPurchase, 20, 20, 2, L("购买20辆车", "Buy 20 cars"), "tasks/gold.png"},
  };
  // Ids start at 101 to stay apart from the daily ones, since both lists share one id space. Car
  // levels are 0-based, so a player who starts with the first car needs 9 level-ups for the level
  // 10 car, hence the target of 9.
  game = {
      {101, E::kLevelUp, 9, 100, 2, L("解锁10级车", "Unlock a level 10 car"), "tasks/gold.png"},
      {102, E::kLevelUp, 19, 200, 2, L("解锁20级车", "Unlock a level 20 car"), "tasks/gold.png"},
      {103, E::kPurchase, 100, 100, 2, L("累计购买100辆车", "Buy 100 cars"), "tasks/gold.png"},
      {104, E::kSignIn, 7, 100, 2, L("累计签到7天", "Sign in on 7 days"), "tasks/gold.png"},
      {105, E::kSpin, 50, 150, 1, L("累计转动转盘50次", "Spin the lucky wheel 50 times"),
       "tasks/gold.png"},
  };
}

// At these values offer 1 pays at most 5 x 10 = 50 gold a day and offer 2 at most 3 x 30 = 90. The
// first number, the type, must be unique; the second, the reward type, may repeat.
VideoOfferRules::VideoOfferRules() {
  offers = {
      {1, 1, 5, 10, L("金条", "Gold")},
      {2, 1, 3, 30, L("大量金条", "Lots of gold")},
  };
}

// Loads the zone of the default name once, so that DayOf need not look it up on every call. `zone`
// stays null when loading fails. Copies of the rules share the loaded zone, which is const.
PeriodRules::PeriodRules() {
  if (auto z = TimeZone::Load(time_zone)) zone = std::make_shared<const TimeZone>(*z);
}

int64_t DayOf(const RulesConfig& config, int64_t utc_seconds) {
  const PeriodRules& p = config.period;
  // The loaded zone counts only while its name matches `time_zone`. Changing the name alone still
  // gives the right day, but then each call loads the zone anew.
  if (p.zone && p.zone->name() == p.time_zone) return p.zone->DayOf(utc_seconds);
  // Built by hand with another zone name: load it now (an unknown name counts as UTC).
  auto z = TimeZone::Load(p.time_zone);
  return (z ? *z : TimeZone::Utc()).DayOf(utc_seconds);
}

// --- Public functions ----------------------------------------------------------------------

std::string_view TaskEventName(TaskEvent event) {
  switch (event) {
    case TaskEvent::kSpin:
      return "spin";
    case TaskEvent::kSpeedUp:
      return "speed_up";
    case TaskEvent::kClawPlay:
      return "claw_play";
    case TaskEvent::kFlyingGift:
      return "flying_gift";
    case TaskEvent::kVideoOffer:
      return "video_offer";
    case TaskEvent::kSignIn:
      return "sign_in";
    case TaskEvent::kLevelUp:
      return "level_up";
    case TaskEvent::kPurchase:
      return "purchase";
  }
  // Reached only by a value outside the enumerators above.
  return "spin";
}

// Tries each enumerator against TaskEventName, so the names are kept in one place. The loop needs
// the values to run from 0 without gaps and kPurchase to be the last; an event added after it
// would not be found. `event` is left alone when the name is unknown.
bool TaskEventFromName(std::string_view name, TaskEvent& event) {
  for (int i = 0; i <= static_cast<int>(TaskEvent::kPurchase); ++i) {
    auto e = static_cast<TaskEvent>(i);
    if (TaskEventName(e) == name) {
      event = e;
      return true;
    }
  }
  return false;
}

// Starts from the defaults, so a document without a "rules" table yields them unchanged. Keys
// outside "rules" are ignored here and can serve other parts of the configuration.
RulesConfig RulesConfigFromToml(const toml::table& root) {
  RulesConfig config;
  if (const toml::node* node = root.get("rules")) {
    const toml::table* rules = node->as_table();
    if (!rules) throw RulesConfigError("rules: expected a table" + Where(*node));
    ReadRules(*rules, config);
  }
  // Reading may have changed the zone name, so the loaded zone is brought in line with it. On a
  // failure the old zone stays, its name no longer matches, and ValidateRulesConfig below reports
  // the reason; the order of the two steps matters.
  if (auto zone = TimeZone::Load(config.period.time_zone)) {
    config.period.zone = std::make_shared<const TimeZone>(*zone);
  }
  ValidateRulesConfig(config);
  return config;
}

// `source` only labels the error messages. Syntax errors come out as "source:line:column: reason",
// errors in the values as "source: rules.key: reason", and both as RulesConfigError.
RulesConfig LoadRulesConfig(std::string_view toml_text, std::string_view source) {
  toml::table root;
  try {
    root = toml::parse(toml_text, source);
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    throw RulesConfigError(std::string(source) + ":" + std::to_string(b.line) + ":" +
                           std::to_string(b.column) + ": " + std::string(e.description()));
  }
  try {
    return RulesConfigFromToml(root);
  } catch (const RulesConfigError& e) {
    throw RulesConfigError(std::string(source) + ": " + e.what());
  }
}

// An empty file is not an error: its text parses to an empty table and the result is the default
// rules.
RulesConfig LoadRulesConfigFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RulesConfigError(path + ": cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  return LoadRulesConfig(text.str(), path);
}

// Checks what a single key cannot show, such as duplicates, list lengths and relations between
// values. Some ranges are tested again because a configuration may also be built in code without
// passing the readers. Throws at the first problem and changes nothing.
void ValidateRulesConfig(const RulesConfig& c) {
  auto fail = [](const std::string& m) { throw RulesConfigError(m); };
  {
    std::set<int> spaces;
    for (const CarPlacement& p : c.new_player.board) {
      if (p.index < 0 || p.index > kMaxCarIndex || p.parking_index < 0 ||
          p.parking_index >= kParkingSpaces) {
        fail("rules.new_player.board: car index or parking space out of range");
      }
      // insert() reports false in `second` when the value was already there; the checks for
      // levels, task ids and offer types below find duplicates the same way.
      if (!spaces.insert(p.parking_index).second) {
        fail("rules.new_player.board: two cars on parking space " +
             std::to_string(p.parking_index));
      }
    }
  }
  if (!IsDecimalText(c.new_player.coins)) fail("rules.new_player.coins: not a decimal text");
  {
    std::set<int> levels;
    for (const auto& o : c.level_up.overrides) {
      if (!levels.insert(o.level).second) {
        fail("rules.level_up.overrides: level " + std::to_string(o.level) + " given twice");
      }
    }
    // Tests the computed reward of every level, overrides included, because values that are fine
    // one by one can multiply beyond the limit. With plain_base 2,000,000 and extra_factor 100,
    // level 1 already has an extra of 200,000,000 and is refused.
    for (int level = 1; level <= kMaxCarIndex; ++level) {
      LevelReward r = LevelRewardFor(c.level_up, level);
      if (r.plain < 0 || r.extra < 0 || r.plain > kGoldMax || r.extra > kGoldMax) {
        fail("rules.level_up: the reward of level " + std::to_string(level) + " is too large");
      }
    }
  }
  if (c.wheel.slots.size() != kWheelSlotCount) {
    fail("rules.wheel.slots: expected exactly 8 slots, found " +
         std::to_string(c.wheel.slots.size()));
  }
  int64_t total_weight = 0;
  for (std::size_t i = 0; i < c.wheel.slots.size(); ++i) {
    const WheelSlot& s = c.wheel.slots[i];
    // Ties the id to the position: slots[0] must have id 1, slots[7] id 8. This also rules out
    // duplicate ids.
    if (s.id != static_cast<int>(i) + 1) {
      fail("rules.wheel.slots[" + std::to_string(i) + "].id: expected " + std::to_string(i + 1) +
           " (slots are listed in order of their ids)");
    }
    if (s.weight < 0) fail("rules.wheel.slots: negative weight");
    total_weight += s.weight;
  }
  // A slot's chance is its weight over this sum, so the sum must not be zero. Single slots may
  // have weight 0 and then never come up.
  if (total_weight <= 0) fail("rules.wheel.slots: at least one slot needs a weight above 0");
  if (c.claw.min_levels_below > c.claw.max_levels_below) {
    fail("rules.claw: min_levels_below is above max_levels_below");
  }
  if (c.sign_in.rewards.size() != kSignInDays) {
    fail("rules.sign_in.rewards: expected exactly 7 days, found " +
         std::to_string(c.sign_in.rewards.size()));
  }
  {
    // One set for both lists, because an id must be unique across daily and game tasks together.
    std::set<int> ids;
    for (const auto* list : {&c.tasks.daily, &c.tasks.game}) {
      for (const TaskRule& t : *list) {
        if (!ids.insert(t.id).second) {
          fail("rules.tasks: task id " + std::to_string(t.id) + " is used twice");
        }
        if (t.target < 1) fail("rules.tasks: task " + std::to_string(t.id) + " has no target");
      }
    }
  }
  {
    std::set<int> types;
    for (const VideoOffer& o : c.video_offers.offers) {
      if (!types.insert(o.type).second) {
        fail("rules.video_offers.offers: offer type " + std::to_string(o.type) + " is used twice");
      }
    }
  }
  // CompareVersions ranks unreadable text below any readable version, and no readable one is below
  // "0". A negative result therefore means exactly that the text is not a dotted number.
  if (CompareVersions(c.client.min_version, "0") < 0) {
    fail("rules.client.min_version: expected dotted numbers such as \"1.2.0\", found \"" +
         c.client.min_version + "\"");
  }
  std::string zone_error;
  // Loads the zone only when the stored one does not match the name; Load then supplies the reason
  // for the message.
  if (!(c.period.zone && c.period.zone->name() == c.period.time_zone) &&
      !TimeZone::Load(c.period.time_zone, &zone_error)) {
    fail("rules.period.time_zone: " + zone_error);
  }
}

// Writes every rule with its current value in a form the readers accept. Within a section the
// plain keys come first and the list elements last, since a key after an array header would become
// part of that element.
std::string RulesToml(const RulesConfig& c) {
  Writer w;
  w.Comment("Rules of the game economy. Texts the player sees have a Chinese (zh) and an");
  w.Comment("English (en) form. Daily counters start again at midnight of rules.period.time_zone.");
  w.Blank();
  w.Header("rules.new_player");
  w.Comment("What a new player starts with; enough for the first-run tutorial.");
  w.Str("coins", c.new_player.coins, "coin balance, decimal text");
  w.Int("gold", c.new_player.gold, "gold balance");
  w.Int("user_level", c.new_player.user_level, "highest car level unlocked, 0-based index");
  w.Int("shop_level", c.new_player.shop_level, "purchase level of every shop entry");
  w.Int("shop_video_times", c.new_player.shop_video_times,
        "free purchases by video per shop entry");
  w.Txt("shop_name", c.new_player.shop_name, "shop entry names; {n} is the car level");
  w.Bool("view_exchange", c.new_player.view_exchange,
         "after the first level-up the tutorial points at the personal centre");
  w.Comment("Cars on the starting board: [[rules.new_player.board]] index = 0, parking_index = 0");
  // An empty list has no array headers to show it, so it is written out as `[]`. Without that
  // line, reading the text back would keep the default list.
  if (c.new_player.board.empty()) w.Key("board", "[]");
  for (const CarPlacement& p : c.new_player.board) {
    w.ArrayHeader("rules.new_player.board");
    w.Int("index", p.index);
    w.Int("parking_index", p.parking_index);
  }
  w.Blank();

  w.Header("rules.level_up");
  w.Comment(
      "Gold for reaching car level L (1 to 87): plain = plain_base + plain_per_level * (L - 1);");
  w.Comment(
      "the claim after a video adds extra = plain * extra_factor. Overrides name single levels.");
  w.Int("plain_base", c.level_up.plain_base);
  w.Int("plain_per_level", c.level_up.plain_per_level);
  w.Int("extra_factor", c.level_up.extra_factor);
  if (c.level_up.overrides.empty()) w.Key("overrides", "[]");
  for (const auto& o : c.level_up.overrides) {
    w.ArrayHeader("rules.level_up.overrides");
    w.Int("level", o.level);
    w.Int("plain", o.reward.plain);
    w.Int("extra", o.reward.extra);
  }
  w.Blank();

  w.Header("rules.flying_gift");
  w.Int("per_day", c.flying_gift.per_day, "flying gifts a player may collect per day");
  w.Int("reward_seconds", c.flying_gift.reward_seconds,
        "one gift pays this many seconds of the board's earnings");
  w.Blank();

  w.Header("rules.speed_up");
  w.Int("per_day", c.speed_up.per_day, "speed-ups per day, by video and by gold together");
  w.Int("video_seconds", c.speed_up.video_seconds, "seconds one speed-up by video adds");
  w.Int("gold_seconds", c.speed_up.gold_seconds, "seconds one bought speed-up adds");
  w.Int("gold_price", c.speed_up.gold_price, "gold price of one bought speed-up");
  w.Blank();

  w.Header("rules.wheel");
  w.Int("spins_per_day", c.wheel.spins_per_day, "spins per day, one video each");
  w.Comment("Eight slots in order of their ids. reward_type: 1 gold (credited), 2 red box,");
  w.Comment("3 coins worth reward_num seconds of the board's earnings. The chance of a slot is");
  w.Comment("its weight over the sum of all weights. image is a file below the picture directory.");
  for (const WheelSlot& s : c.wheel.slots) {
    w.ArrayHeader("rules.wheel.slots");
    w.Int("id", s.id);
    w.Int("reward_type", static_cast<int>(s.reward_type));
    w.Int("reward_num", s.reward_num);
    w.Int("weight", s.weight);
    w.Txt("name", s.name);
    w.Str("image", s.image);
  }
  w.Blank();

  w.Header("rules.claw");
  w.Comment("The claw grants a car between max_levels_below and min_levels_below levels under the");
  w.Comment("player's best car (never below the first car); it opens at unlock_level (0-based).");
  w.Int("gold_plays_per_day", c.claw.gold_plays_per_day);
  w.Int("video_plays_per_day", c.claw.video_plays_per_day);
  w.Int("gold_price", c.claw.gold_price, "gold price of one play");
  w.Int("min_levels_below", c.claw.min_levels_below);
  w.Int("max_levels_below", c.claw.max_levels_below);
  w.Int("unlock_level", c.claw.unlock_level);
  w.Blank();

  w.Header("rules.sign_in");
  {
    std::string days = "[";
    for (std::size_t i = 0; i < c.sign_in.rewards.size(); ++i) {
      // Puts the separator before every entry but the first, so 5, 10 and 15 become "[5, 10, 15]".
      days += (i ? ", " : "") + std::to_string(c.sign_in.rewards[i]);
    }
    w.Key("rewards", days + "]", "gold of days 1 to 7 of the week");
  }
  w.Bool("reset_on_missed_day", c.sign_in.reset_on_missed_day,
         "a missed day starts the week again at day 1");
  w.Blank();

  w.Header("rules.tasks");
  w.Comment("Daily tasks start again every day; game tasks count over the player's life.");
  w.Comment(
      "event: spin, speed_up, claw_play, flying_gift, video_offer, sign_in, level_up, purchase.");
  w.Comment("jump_type: the feature the task's button opens (1 wheel, 3 shop videos, 4 speed-up,");
  w.Comment("5 claw machine, 6 flying gift, 2 none). Ids are unique over both groups.");
  auto tasks = [&](const char* header, const std::vector<TaskRule>& list) {
    for (const TaskRule& t : list) {
      w.ArrayHeader(header);
      w.Int("id", t.id);
      w.Str("event", TaskEventName(t.event));
      w.Int("target", t.target, "events needed");
      w.Int("reward", t.reward, "gold");
      w.Int("jump_type", t.jump_type);
      w.Txt("title", t.title);
      w.Str("icon", t.icon);
    }
  };
  // Both empty-list keys have to precede the elements of either group. Written after a
  // [[rules.tasks.daily]] header, `game = []` would belong to the last daily task and be refused
  // as an unknown key.
  if (c.tasks.daily.empty()) w.Key("daily", "[]");
  if (c.tasks.game.empty()) w.Key("game", "[]");
  tasks("rules.tasks.daily", c.tasks.daily);
  tasks("rules.tasks.game", c.tasks.game);
  w.Blank();

  w.Header("rules.video_offers");
  w.Comment("The shop's gold offers: each video watched pays reward gold, videos_per_day times.");
  if (c.video_offers.offers.empty()) w.Key("offers", "[]");
  for (const VideoOffer& o : c.video_offers.offers) {
    w.ArrayHeader("rules.video_offers.offers");
    w.Int("type", o.type);
    w.Int("reward_type", o.reward_type);
    w.Int("videos_per_day", o.videos_per_day);
    w.Int("reward", o.reward);
    w.Txt("name", o.name);
  }
  w.Blank();

  w.Header("rules.client");
  w.Str("min_version", c.client.min_version, "older clients are asked to update");
  w.Str("update_url", c.client.update_url, "where the update prompt sends the player");
  w.Txt("update_message", c.client.update_message);
  w.Blank();

  w.Header("rules.period");
  w.Str("time_zone", c.period.time_zone, "IANA zone name or \"UTC\"; days start at its midnight");
  w.Blank();

  w.Header("rules.plausibility");
  w.Comment("Limits on claims no real game makes; the defaults are far from what players do.");
  w.Int("board_levels_below", c.plausibility.board_levels_below,
        "a level-up to car level L needs a car of level L minus this on the last saved board"
        " (0: off)");
  w.Int("level_up_base_ms", c.plausibility.level_up_base_ms,
        "a level-up to L comes at least base + per_level * (L - 1) ms after the previous one");
  w.Int("level_up_ms_per_level", c.plausibility.level_up_ms_per_level);
  w.Int("invite_min_level", c.plausibility.invite_min_level,
        "invitation rewards are paid when the invitee reaches this car level (0: at once)");
  w.Blank();
  return w.str() + AccountRulesToml(c.account);
}

// Reward for reaching `level`, a 0-based car index; level 0 and levels past the last car give a
// default reward. An override replaces both amounts and skips the formula. With plain_base 100,
// plain_per_level 10 and extra_factor 2, level 5 gives plain 100 + 10 * 4 = 140 and extra 280.
LevelReward LevelRewardFor(const LevelUpRules& rules, int level) {
  if (level < 1 || level > kMaxCarIndex) return {};
  for (const auto& o : rules.overrides) {
    if (o.level == level) return o.reward;
  }
  // Computed in 64 bits and cut to the int range before the cast, so large settings cannot wrap to
  // a small or negative reward. A cut value is still above kGoldMax, so ValidateRulesConfig
  // notices it.
  int64_t plain = int64_t{rules.plain_base} + int64_t{rules.plain_per_level} * (level - 1);
  int64_t extra = plain * rules.extra_factor;
  plain = std::min<int64_t>(plain, kIntMax);
  extra = std::min<int64_t>(extra, kIntMax);
  return {static_cast<int>(plain), static_cast<int>(extra)};
}

// The reward for the level after `user_level`, as "plain#extra". With the figures from the example
// in LevelRewardFor, a player at level 4 gets "140#280".
std::string NextRewardText(const LevelUpRules& rules, int user_level) {
  LevelReward r = LevelRewardFor(rules, user_level + 1);
  return std::to_string(r.plain) + "#" + std::to_string(r.extra);
}

// Builds one shop entry per car, all with the same purchase level and video count. The entry's
// first number is 1-based and the second is the 0-based car index. The name shows the 1-based
// number: the pattern "Car {n}" gives "Car 1" for index 0. Only the first "{n}" is replaced, and a
// pattern without it gives every car the same name.
std::string NewPlayerGoodsInfo(const NewPlayerRules& rules, int language_code) {
  std::vector<protocol::StoreCar> list;
  list.reserve(kCarCount);
  const std::string& pattern = rules.shop_name.In(language_code);
  for (int i = 0; i < kCarCount; ++i) {
    std::string name = pattern;
    if (auto pos = name.find("{n}"); pos != std::string::npos) {
      name.replace(pos, 3, std::to_string(i + 1));
    }
    list.push_back({i + 1, i, std::move(name), rules.shop_level, rules.shop_video_times});
  }
  return protocol::WriteGoodsInfo(list);
}

std::string NewPlayerGameInfo(const NewPlayerRules& rules) {
  std::vector<CarPlacement> cars = rules.board;
  // Sorts a copy by parking space, so the saved text does not depend on the order in which the
  // configuration lists the cars.
  std::sort(cars.begin(), cars.end(),
            [](const auto& a, const auto& b) { return a.parking_index < b.parking_index; });
  protocol::SaveObject board;
  for (const CarPlacement& p : cars) board.listCars.push_back({p.index, p.parking_index});
  return protocol::WriteGameInfo(board);
}

namespace {
// The numbers of a dotted version, or false when the text is not one.
bool ParseVersion(std::string_view v, std::vector<int64_t>& parts) {
  parts.clear();
  if (v.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = v.find('.', start);
    std::string_view part = v.substr(start, dot == std::string_view::npos ? v.npos : dot - start);
    int64_t n = 0;
    // Every part needs 1 to 9 digits, so "1..2", "1.2." and "v1" are refused, and so is a part of
    // ten digits. After a failure `parts` may hold the numbers read so far and must not be used.
    if (part.empty() || part.size() > 9 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (ec != std::errc() || ptr != part.data() + part.size()) return false;
    parts.push_back(n);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}
}  // namespace

// Returns -1, 0 or 1. Parts are compared as numbers, so "1.10" is above "1.9", and missing parts
// count as 0, so "1.2" equals "1.2.0". Text that is not a version ranks below every version, and
// two such texts are equal.
int CompareVersions(std::string_view a, std::string_view b) {
  std::vector<int64_t> pa, pb;
  bool oka = ParseVersion(a, pa), okb = ParseVersion(b, pb);
  if (!oka || !okb) return oka == okb ? 0 : (oka ? 1 : -1);
  std::size_t n = std::max(pa.size(), pb.size());
  for (std::size_t i = 0; i < n; ++i) {
    int64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// A client that reports no version or an unreadable one counts as outdated, as long as min_version
// itself is readable, which ValidateRulesConfig ensures. A version equal to the minimum is
// accepted.
bool ClientOutdated(const ClientRules& rules, std::string_view app_version) {
  return CompareVersions(app_version, rules.min_version) < 0;
}

}  // namespace server::rules
