#pragma once

// The localisation table: the texts shown to the player, by key, for each language.
//
// Each table is a JSON object of key -> text, one file per language named after it
// ("English.json", "Chinese.json"). The game's tables are spread over one folder per area,
// assets/localization/<area>/<Language>.json; LoadTree merges every area into one table per
// language. The current language's name is "English" or "Chinese". A text is looked up at the
// moment it is shown: Get(key). A key the current language does not have gives the key itself, and
// is reported once per language and key. Switching the language notifies the listeners (in the
// order they were added), which can be removed by the id AddListener returned; listeners added or
// removed while they are being notified take effect from the next switch.
//
// Optionally the chosen language is kept in the stored settings (PersistIn).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Settings;

class Localization {
 public:
  static constexpr std::string_view kEnglish = "English";
  static constexpr std::string_view kChinese = "Chinese";

  using Table = std::map<std::string, std::string, std::less<>>;
  using Listener = std::function<void(const std::string& language)>;
  using ListenerId = std::uint64_t;
  using Log = std::function<void(std::string_view)>;

  // Starts in English with no texts. `log` receives reports; empty = standard error.
  explicit Localization(Log log = {});
  Localization(const Localization&) = delete;
  Localization& operator=(const Localization&) = delete;

  // Adds or replaces the texts of a language.
  void SetTable(std::string language, Table texts);
  // Reads a table from JSON text: one object whose members are all strings. On an error the
  // language's texts stay as they were, the error is reported and false returned.
  bool LoadTableJson(std::string language, std::string_view json);
  bool LoadTableFile(std::string language, const std::filesystem::path& file);
  // Loads every "<Language>.json" of a directory; returns how many tables loaded.
  int LoadDirectory(const std::filesystem::path& directory);
  // Loads every "<Language>.json" in `root` and in the folders below it, merging the files
  // of one language into one table that replaces the language's texts. Files are read in
  // path order. Reported, without stopping the load: a file that cannot be read or is not a
  // table of texts (it is left out), a key defined in two files of one language (the first
  // file read keeps it), and a key that some languages have and others lack. Returns how many
  // files loaded.
  int LoadTree(const std::filesystem::path& root);

  std::vector<std::string> languages() const;
  bool HasLanguage(std::string_view language) const;

  // The current language's name.
  const std::string& currentLanguage() const { return current_; }
  // Switches and notifies the listeners; nothing happens when it is already current. An empty
  // name is refused (reported, false). A language without a table is allowed: its texts are
  // their keys.
  bool SetLanguage(std::string_view language);

  // The text of `key` in the current language, or `key` itself when there is none.
  std::string Get(std::string_view key) const;
  bool Has(std::string_view key) const;

  ListenerId AddListener(Listener listener);
  // Unknown ids are ignored.
  void RemoveListener(ListenerId id);
  std::size_t listenerCount() const { return listeners_.size(); }

  // Keeps the chosen language in `settings` under `key`: switches now to the stored language
  // if there is one, and stores every later switch. Pass nullptr to stop. The settings must
  // outlive this table or be unbound first.
  void PersistIn(Settings* settings, std::string key = "Language");

 private:
  void Report(std::string message) const;
  // Reads a JSON table; nothing (reported) when it is not an object of strings.
  std::optional<Table> ParseTable(const std::string& language, std::string_view json) const;

  Log log_;
  std::string current_{kEnglish};
  std::map<std::string, Table, std::less<>> tables_;
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId next_id_ = 1;
  mutable std::set<std::pair<std::string, std::string>> reported_missing_;
  Settings* settings_ = nullptr;
  std::string settings_key_;
};

}  // namespace engine
