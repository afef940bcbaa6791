/*
 * Builds localized texts for the reward panels and drives the shared message and wait panels. A
 * message first takes down the wait panel, then goes to the first reminder panel found, or to the
 * log when there is none.
 */
#include "game/rewards/reward_messages.h"

#include "engine/localization.h"
#include "game/net/communication_center.h"
#include "game/net/reminder.h"

namespace game {

std::string RewardText(engine::Engine& engine, std::string_view key) {
  return engine.Service<engine::Localization>().Get(key);
}

void ShowRewardMessage(engine::Engine& engine, std::string_view key) {
  HideRequestWaitPanel(engine);
  Reminder* panel = nullptr;
  // The proxy's panel takes precedence; the communication center's is used only when the proxy or
  // its panel is absent.
  if (auto* proxy = ReminderProxy::Existing(engine)) panel = proxy->reminder.get();
  if (panel == nullptr) {
    if (auto* center = CommunicationCenter::Existing(engine)) panel = center->reminderPanel.get();
  }
  if (panel == nullptr) {
    engine.Log("no message panel for: " + std::string(key));
    return;
  }
  panel->Show(RewardText(engine, key), nullptr, "Ok", false, nullptr);
  panel->ShowTitle(RewardText(engine, "Sorry"));
}

std::string GoldAmountText(engine::Engine& engine, int amount) {
  const auto& texts = engine.Service<engine::Localization>();
  std::string unit = texts.Get("GoldBricks");
  const bool spaced = texts.currentLanguage() != engine::Localization::kChinese;
  // A unit that already starts with a blank gets no second one, and an empty unit leaves the bare
  // number: 30 with "gold" gives "30 gold", with "" gives "30".
  if (spaced && !unit.empty() && unit.front() != ' ') unit = " " + unit;
  return std::to_string(amount) + unit;
}

void ShowRequestWaitPanel(engine::Engine& engine) {
  CommunicationCenter::Instance(engine).ShowWaitPanel();
}

void HideRequestWaitPanel(engine::Engine& engine) {
  if (auto* center = CommunicationCenter::Existing(engine)) center->HideWaitPanel();
}

// Arguments are applied in order over the whole text, so a mark inside an earlier argument is
// filled by a later one: "{0}" with "{1}" and "x" gives "x".
std::string FormatText(std::string format, std::initializer_list<std::string> args) {
  int index = 0;
  for (const std::string& arg : args) {
    const std::string mark = "{" + std::to_string(index++) + "}";
    for (std::size_t at = format.find(mark); at != std::string::npos;
         at = format.find(mark, at + arg.size())) {
      format.replace(at, mark.size(), arg);
    }
  }
  return format;
}

}  // namespace game
