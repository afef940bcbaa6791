// Small helpers the reward panels share: localized texts, the shared message panel and the
// request wait panel.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.h"

namespace game {

// The text of `key` in the current language.
std::string RewardText(engine::Engine& engine, std::string_view key);

// The shared message panel with the localized `key`, an OK button labelled "Ok" without an
// action and the title localized "Sorry"; the wait panel is hidden.
void ShowRewardMessage(engine::Engine& engine, std::string_view key);

void ShowRequestWaitPanel(engine::Engine& engine);
void HideRequestWaitPanel(engine::Engine& engine);

// An amount of gold followed directly by the localized "GoldBricks" ("30金条"); in languages
// that separate words, with a blank between ("30 gold").
std::string GoldAmountText(engine::Engine& engine, int amount);

// "{0}", "{1}", ... of `format` replaced by the arguments.
std::string FormatText(std::string format, std::initializer_list<std::string> args);

}  // namespace game
