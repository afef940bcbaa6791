/*
 * Walks a folder tree for JSON files, gathers their string entries into one table per language,
 * and hands over each table once the walk is done.
 */
#include "game/platform/texts.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

namespace game {

namespace fs = std::filesystem;

int LoadLocalizationTree(engine::Localization& texts, const fs::path& root) {
  std::map<std::string, engine::Localization::Table> merged;
  int files = 0;
  std::error_code ec;
  // With the error code form a missing root throws nothing: the loop never runs and the result is
  // 0.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    const std::string language = it->path().stem().string();
    std::ifstream in(it->path());
    std::stringstream s;
    s << in.rdbuf();
    // Malformed text yields a discarded value instead of an exception, so the object test skips it
    // uncounted.
    const auto j = nlohmann::json::parse(s.str(), nullptr, false);
    if (!j.is_object()) continue;
    for (const auto& [key, value] : j.items()) {
      if (value.is_string()) merged[language][key] = value.get<std::string>();
    }
    ++files;
  }
  for (auto& [language, table] : merged) texts.SetTable(language, std::move(table));
  return files;
}

}  // namespace game
