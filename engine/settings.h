#pragma once

// Stored settings: a small key-value store kept on the device across runs.
//
// Values are ints, floats or strings, held in memory and written as one JSON object to a file
// under the user's data directory ($XDG_DATA_HOME or ~/.local/share, then "velotrix"). Every
// write goes to a temporary file beside the target that is then renamed over it, so a crash
// leaves either the old or the new file, never a torn one.
//
// Problems never throw and never stop the game: a corrupt or unreadable file is reported once
// (through the log callback, and kept in warnings()), moved aside as "<file>.corrupt" and
// replaced by a fresh one; a failed save keeps the values in memory, returns false and is
// reported (again only after a save has succeeded in between).
//
// A getter returns the fallback when the key is missing or holds another type (an int is
// read as a float, though). With autoSave (the default) every change is saved at once; without
// it, call Save().

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Settings {
 public:
  using Log = std::function<void(std::string_view)>;

  struct Options {
    // The settings file; empty = DefaultFile().
    std::filesystem::path file;
    // Save after every change.
    bool autoSave = true;
    // Receives warnings; empty = standard error.
    Log log;
  };

  // Opens the store at the default file.
  Settings();
  explicit Settings(Options options);
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // ($XDG_DATA_HOME or $HOME/.local/share)/velotrix; the current directory's "velotrix" when
  // neither variable is set.
  static std::filesystem::path DefaultDirectory();
  // DefaultDirectory() / "settings.json".
  static std::filesystem::path DefaultFile();

  const std::filesystem::path& file() const { return file_; }

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;

  void SetInt(std::string_view key, int value);
  // A NaN or infinite value is refused (reported; the old value stays).
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the values to the file atomically. False (reported) when it could not.
  bool Save();

  // Every warning reported so far, oldest first.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  using Value = std::variant<int, float, std::string>;

  void Load();
  void Changed();
  void Warn(std::string message);

  std::filesystem::path file_;
  bool auto_save_;
  Log log_;
  std::map<std::string, Value, std::less<>> values_;
  std::vector<std::string> warnings_;
  bool save_failing_ = false;  // the last save failed (its report was made)
};

}  // namespace engine
