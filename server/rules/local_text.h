// A text the player sees, in both languages of the game, and the TOML forms of texts that the
// configuration writers share.
#pragma once

#include <string>
#include <string_view>

namespace server::rules {

// Chinese for language code 0, English for every other code.
struct LocalText {
  std::string zh;
  std::string en;

  const std::string& In(int language_code) const { return language_code == 0 ? zh : en; }
  bool operator==(const LocalText&) const = default;
};

// A TOML basic string holding `text`: quotes, backslashes and control characters escaped.
std::string TomlQuote(std::string_view text);

// The inline table `{ zh = "...", en = "..." }` of a text.
std::string TomlLocalText(const LocalText& text);

}  // namespace server::rules
