// Loads the player's texts: every "<area>/<Language>.json" below a folder, merged per
// language (each subsystem keeps its own files).
#pragma once

#include <filesystem>

#include "engine/localization.h"

namespace game {

// Returns the number of files read; problems are reported through the table's log.
int LoadLocalizationTree(engine::Localization& texts, const std::filesystem::path& root);

}  // namespace game
