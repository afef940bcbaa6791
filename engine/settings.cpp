/*
 * Keeps typed settings in a map and mirrors them to one JSON file. Construction loads the file
 * into values_, getters read the map, and setters and deletes change it and then pass through
 * Changed, which calls Save when auto-saving is on. Save serialises the whole map to a temporary
 * file and renames that over the target. Problems from loading and saving end in Warn, and
 * save_failing_ reduces a run of failed saves to one report.
 */
#include "engine/settings.h"

#include "engine/float_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Writes `text` to `path` and flushes it to the disk. False with `error` set on failure.
bool WriteFileDurably(const fs::path& path, const std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const char* p = text.data();
  std::size_t left = text.size();
  // write may accept fewer bytes than asked, so the loop moves p on by what was taken until
  // nothing is left. An empty text skips it and leaves an empty file.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal arrived before anything was written; the same bytes are tried again.
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
#ifndef __EMSCRIPTEN__
  // In a web page the file lives in memory; the page writes its data folder to the browser's
  // storage after the frame (an fsync there would wait for that write inside the frame).
  if (::fsync(fd) != 0) {
    // The text is taken before close, which may overwrite errno.
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
#endif
  // Some file systems report a failed write as late as close, so its result counts too.
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// The double nearest to the float's shortest decimal text, so that the file shows 0.3 rather
// than 0.30000001192092896 and still reads back as the same float.
double ShortestDouble(float value) {
  const std::string text = ShortestFloatText(value);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

Settings::Settings() : Settings(Options{}) {}

// Load runs in the body, after all members are set up, because it may call Warn (which uses log_)
// and Save (which uses file_ and values_).
Settings::Settings(Options options)
    : file_(options.file.empty() ? DefaultFile() : std::move(options.file)),
      auto_save_(options.autoSave),
      log_(std::move(options.log)) {
  Load();
}

fs::path Settings::DefaultDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, so the store does not depend on the current directory
  // when HOME is set.
  if (xdg != nullptr && *xdg == '/') return fs::path(xdg) / "velotrix";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "share" / "velotrix";
  return fs::path("velotrix");
}

fs::path Settings::DefaultFile() {
  return DefaultDirectory() / "settings.json";
}

void Settings::Warn(std::string message) {
  message = "settings: " + message;
  if (log_) {
    log_(message);
  } else {
    std::cerr << message << '\n';
  }
  // The message is moved into the list last, since the log call above still reads it.
  warnings_.push_back(std::move(message));
}

void Settings::Load() {
  std::error_code ec;
  const fs::file_status status = fs::status(file_, ec);
  if (!fs::exists(status)) return;  // first run: nothing stored yet
  if (fs::is_directory(status)) {
    Warn("\"" + file_.string() + "\" is a directory; settings will not be kept");
    return;
  }

  std::string problem;
  Json root;
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    problem = "cannot be read";
  } else {
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
      problem = "cannot be read";
    } else {
      // Without exceptions a parse error gives a discarded value. An empty file ends up there too
      // and is treated as corrupt.
      root = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
      if (root.is_discarded()) {
        problem = "is not valid JSON";
      } else if (!root.is_object()) {
        problem = "does not hold a JSON object";
      }
    }
  }

  if (problem.empty()) {
    std::size_t skipped = 0;
    for (const auto& [key, value] : root.items()) {
      if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        // Checked before the cast, so that 3000000000 is counted as skipped instead of being
        // stored as some other int.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
          ++skipped;
          continue;
        }
        values_.emplace(key, static_cast<int>(v));
      } else if (value.is_number_float()) {
        const double v = value.get<double>();
        // Converting a double beyond the float range is undefined behaviour, so a stored 1e39 is
        // skipped before the cast.
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
          ++skipped;
          continue;
        }
        values_.emplace(key, static_cast<float>(v));
      } else if (value.is_string()) {
        values_.emplace(key, value.get<std::string>());
      } else {
        ++skipped;
      }
    }
    if (skipped > 0) {
      Warn("\"" + file_.string() + "\": ignored " + std::to_string(skipped) + " entr" +
           (skipped == 1 ? "y" : "ies") + " that are not an int, a float or a string");
    }
    return;
  }

  // Keep the bad file for inspection and start afresh.
  fs::path aside = file_;
  aside += ".corrupt";
  fs::rename(file_, aside, ec);
  Warn("\"" + file_.string() + "\" " + problem + "; " +
       (ec ? "starting with empty settings" : "moved to \"" + aside.string() + "\" and replaced"));
  // Runs even without autoSave. When the rename failed, the bad file is still in place and is not
  // overwritten here.
  if (!ec) Save();
}

bool Settings::Save() {
  Json root = Json::object();
  for (const auto& entry : values_) {
    const auto& key = entry.first;
    const auto& value = entry.second;
    std::visit([&root, &key](const auto& v) { root[key] = v; }, value);
    // Replaces the widened double that visit has just stored. A whole float such as 2.0 is dumped
    // as "2.0", so Load sees a float again and not an int.
    if (const float* f = std::get_if<float>(&value)) root[key] = ShortestDouble(*f);
  }
  // Texts that are not valid UTF-8 are written with replacement characters, never refused.
  const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

  std::string error;
  std::error_code ec;
  const fs::path dir = file_.parent_path();
  // A bare file name has an empty parent path and needs no directory.
  if (!dir.empty()) fs::create_directories(dir, ec);
  // The temporary file sits in the same directory because a rename replaces its target in one step
  // only within one file system.
  fs::path temp = file_;
  temp += ".tmp";
  bool ok = false;
  if (ec) {
    error = ec.message();
  } else if (WriteFileDurably(temp, text, error)) {
    fs::rename(temp, file_, ec);
    if (ec) {
      error = ec.message();
      // The message was copied into error first, as this call overwrites ec.
      fs::remove(temp, ec);
    } else {
      ok = true;
    }
  } else {
    fs::remove(temp, ec);
  }

  if (ok) {
    save_failing_ = false;
    return true;
  }
  // Only the first failure in a row is reported; with autoSave a full disk would otherwise add a
  // warning for each change.
  if (!save_failing_) Warn("cannot save \"" + file_.string() + "\": " + error);
  save_failing_ = true;
  return false;
}

void Settings::Changed() {
  if (auto_save_) Save();
}

int Settings::GetInt(std::string_view key, int fallback) const {
  // The map's transparent comparator lets find take the string_view without building a string.
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const float* v = std::get_if<float>(&it->second)) return *v;
  // The widening goes one way: SetInt(5) reads as 5.0 here, while GetInt returns its fallback for
  // a stored float.
  if (const int* v = std::get_if<int>(&it->second)) return static_cast<float>(*v);
  return fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

void Settings::SetInt(std::string_view key, int value) {
  // Replaces a value of any type, so a key that held a string becomes an int.
  values_.insert_or_assign(std::string(key), value);
  Changed();
}

void Settings::SetFloat(std::string_view key, float value) {
  // JSON has no form for NaN or infinity; the library would write null, which Load skips, and the
  // key would be lost on the next run.
  if (!std::isfinite(value)) {
    Warn("refused a value that is not a finite number for \"" + std::string(key) + "\"");
    return;
  }
  values_.insert_or_assign(std::string(key), value);
  Changed();
}

void Settings::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  Changed();
}

bool Settings::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void Settings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // A missing key changes nothing, so no save is made.
  if (it == values_.end()) return;
  values_.erase(it);
  Changed();
}

void Settings::DeleteAll() {
  values_.clear();
  Changed();
}

}  // namespace engine
