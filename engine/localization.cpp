/*
 * Keeps key-to-text tables per language and looks texts up in the current one. Loading goes from
 * file to string to ParseTable to SetTable, so a table is stored only once its whole JSON text has
 * passed. Lookups go through current_, which may name a language that has no table. Problems go to
 * Report and come back as false, a lower count or the key itself. Switching the language stores
 * the choice if settings are bound, then calls the listeners.
 */
#include "engine/localization.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/settings.h"

namespace engine {

Localization::Localization(Log log) : log_(std::move(log)) {}

void Localization::Report(std::string message) const {
  message = "localization: " + message;
  if (log_) {
    log_(message);
  } else {
    std::cerr << message << '\n';
  }
}

// Replaces the whole table and does not merge. Listeners are not called, even when the language is
// the current one.
void Localization::SetTable(std::string language, Table texts) {
  tables_.insert_or_assign(std::move(language), std::move(texts));
  // Keys that were missing may be present now: report them afresh if they still miss.
  reported_missing_.clear();
}

std::optional<Localization::Table> Localization::ParseTable(const std::string& language,
                                                            std::string_view json) const {
  // With exceptions off, malformed text yields a discarded value, which the next check turns into
  // a report.
  const auto root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) {
    Report("the table of \"" + language + "\" is not a JSON object");
    return std::nullopt;
  }
  Table texts;
  for (const auto& [key, value] : root.items()) {
    if (!value.is_string()) {
      Report("the table of \"" + language + "\": the text of \"" + key + "\" is not a string");
      // One value that is not a string rejects the whole table, so callers never get a partial
      // one.
      return std::nullopt;
    }
    texts.emplace(key, value.get<std::string>());
  }
  return texts;
}

bool Localization::LoadTableJson(std::string language, std::string_view json) {
  std::optional<Table> texts = ParseTable(language, json);
  if (!texts) return false;
  SetTable(std::move(language), std::move(*texts));
  return true;
}

bool Localization::LoadTableFile(std::string language, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Report("cannot read \"" + file.string() + "\"");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return LoadTableJson(std::move(language), text.str());
}

int Localization::LoadDirectory(const std::filesystem::path& directory) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  if (ec) {
    Report("cannot list \"" + directory.string() + "\": " + ec.message());
    return 0;
  }
  // Directory iteration has no specified order; sorting makes the load and report order
  // repeatable.
  std::sort(files.begin(), files.end());
  int loaded = 0;
  for (const auto& f : files) {
    // The stem is the language name: "English.json" fills "English".
    if (LoadTableFile(f.stem().string(), f)) ++loaded;
  }
  return loaded;
}

namespace {

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Works in three passes: collect the paths, merge them by language, then install the results. A
// listing error returns 0 before any table is touched.
int Localization::LoadTree(const std::filesystem::path& root) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) {
    Report("cannot list \"" + root.string() + "\": " + ec.message());
    return 0;
  }
  // The order decides which file wins a duplicate key, so it has to be fixed before merging.
  std::sort(files.begin(), files.end());

  struct Merged {
    Table texts;
    std::map<std::string, std::string, std::less<>> source;  // key -> the file that defined it
  };
  std::map<std::string, Merged, std::less<>> merged;
  int loaded = 0;
  for (const auto& file : files) {
    const std::string language = file.stem().string();
    const std::optional<std::string> json = ReadFile(file);
    if (!json) {
      Report("cannot read \"" + file.string() + "\"");
      continue;
    }
    std::optional<Table> texts = ParseTable(language, *json);
    if (!texts) {
      Report("\"" + file.string() + "\" is left out");
      continue;
    }
    ++loaded;
    Merged& m = merged[language];
    const std::string where = file.lexically_relative(root).generic_string();
    for (auto& [key, text] : *texts) {
      // emplace leaves an existing entry alone. If a/English.json and b/English.json both define
      // "ok", a's text stays, b's is reported, and both files still count as loaded.
      auto [at, fresh] = m.source.emplace(key, where);
      if (!fresh) {
        Report("\"" + key + "\" is defined twice in \"" + language + "\": in \"" + at->second +
               "\" (kept) and in \"" + where + "\"");
        continue;
      }
      m.texts.emplace(key, std::move(text));
    }
  }
  // Keys that one language has and another lacks.
  for (const auto& [language, m] : merged) {
    // Visits ordered pairs, so gaps show up in both directions; a key missing from two other
    // languages gives two reports. Only languages found in this tree are compared.
    for (const auto& [other, o] : merged) {
      if (other == language) continue;
      for (const auto& [key, where] : m.source) {
        if (o.texts.find(key) == o.texts.end()) {
          Report("\"" + key + "\" (\"" + where + "\") has no text in \"" + other + "\"");
        }
      }
    }
  }
  // Must follow the comparison, which reads the texts moved out here. Languages with no file in
  // the tree keep their tables.
  for (auto& [language, m] : merged) SetTable(language, std::move(m.texts));
  return loaded;
}

std::vector<std::string> Localization::languages() const {
  std::vector<std::string> out;
  for (const auto& [name, table] : tables_) out.push_back(name);
  return out;
}

bool Localization::HasLanguage(std::string_view language) const {
  return tables_.find(language) != tables_.end();
}

bool Localization::SetLanguage(std::string_view language) {
  if (language.empty()) {
    Report("refused to switch to a language without a name");
    return false;
  }
  if (language == current_) return true;
  current_ = std::string(language);
  // Stored before the listeners run, so they already find the new choice in the settings.
  if (settings_ != nullptr) settings_->SetString(settings_key_, current_);
  // Notify a snapshot; skip listeners removed by an earlier one meanwhile.
  const auto snapshot = listeners_;
  // A copy, because a listener may itself call SetLanguage and change current_; the remaining
  // listeners of this round still get the name it began with.
  const std::string name = current_;
  for (const auto& [id, fn] : snapshot) {
    const bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                   [id = id](const auto& l) { return l.first == id; });
    if (still && fn) fn(name);
  }
  return true;
}

std::string Localization::Get(std::string_view key) const {
  auto t = tables_.find(current_);
  if (t != tables_.end()) {
    auto it = t->second.find(key);
    if (it != t->second.end()) return it->second;
  }
  // emplace succeeds only the first time for a language and key, which limits the report to one
  // until SetTable clears the set.
  if (reported_missing_.emplace(current_, std::string(key)).second) {
    Report("no text for \"" + std::string(key) + "\" in \"" + current_ + "\"");
  }
  return std::string(key);
}

bool Localization::Has(std::string_view key) const {
  auto t = tables_.find(current_);
  return t != tables_.end() && t->second.find(key) != t->second.end();
}

Localization::ListenerId Localization::AddListener(Listener listener) {
  // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
  // listener.
  const ListenerId id = next_id_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Localization::RemoveListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Localization::PersistIn(Settings* settings, std::string key) {
  // Unbinding first keeps the SetLanguage call below from writing the stored name to the
  // previously bound settings. The new binding is made only after that switch.
  settings_ = nullptr;
  if (settings == nullptr) return;
  const std::string stored = settings->GetString(key);
  if (!stored.empty()) SetLanguage(stored);
  settings_ = settings;
  settings_key_ = std::move(key);
}

}  // namespace engine
