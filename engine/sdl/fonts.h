// The fonts of the game's labels: a Latin font (DejaVu Sans) and a Chinese one (WenQuanYi
// Micro Hei or Noto Sans CJK), looked for at the Debian packages' standard paths and then
// through fontconfig. A label whose text holds a CJK character is drawn with the Chinese
// font, every other label with the Latin one.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace engine::sdl {

struct FontFiles {
  std::string latin;
  std::string latinBold;  // empty = the regular file drawn with a bold style
  std::string chinese;
};

// Finds the font files. On failure `error` names what is missing and which Debian package
// provides it, and the result is false.
bool FindFonts(FontFiles& out, std::string& error);

// True when the UTF-8 text holds a character of the CJK ranges.
bool HasCjk(std::string_view utf8);

// Opened fonts by file, size and style; closes them on destruction. Needs TTF_Init.
class FontCache {
 public:
  explicit FontCache(FontFiles files) : files_(std::move(files)) {}
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font for a text at `pixels` size; nullptr when it cannot be opened.
  TTF_Font* For(std::string_view text, int pixels, bool bold);
  const FontFiles& files() const { return files_; }

 private:
  FontFiles files_;
  std::map<std::tuple<std::string, int, bool>, TTF_Font*> open_;
};

}  // namespace engine::sdl
