/*
 * Finds the font files for the labels and keeps the opened fonts. FindFonts fills a FontFiles,
 * trying fixed paths before fontconfig; a FontCache built from it then serves For, which uses
 * HasCjk to choose the file for each text. The cache owns the fonts it returns, and it must be
 * destroyed before TTF_Quit.
 */
#include "engine/sdl/fonts.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <filesystem>
#include <initializer_list>

namespace engine::sdl {

namespace {

// The order of the list is the order of preference. With the error code passed in, an unreadable
// path counts as absent and does not throw.
std::string FirstExisting(std::initializer_list<const char*> paths) {
  std::error_code ec;
  for (const char* p : paths) {
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

// Asks fontconfig for a font matching `pattern`; only an exact family match counts (its
// fallback for an unknown family is any font, which would not have the glyphs we need).
// The page has no fontconfig: it names the font files of its own data.
std::string FontconfigMatch(const char* pattern, std::initializer_list<const char*> families) {
  std::string out;
#ifdef __EMSCRIPTEN__
  (void)pattern;
  (void)families;
  return out;
#else
  if (!FcInit()) return out;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (pat == nullptr) return out;
  // FcFontMatch expects a pattern that has been through both substitutions.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match != nullptr) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
      const std::string fam(reinterpret_cast<const char*>(family));
      for (const char* want : families) {
        // The family found only has to contain a wanted name, so "Noto Sans CJK SC" passes for
        // "Noto Sans CJK". Both strings belong to `match`, so the file name is copied into `out`
        // before the pattern is destroyed.
        if (fam.find(want) != std::string::npos) {
          out = reinterpret_cast<const char*>(file);
          break;
        }
      }
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return out;
#endif
}

}  // namespace

bool FindFonts(FontFiles& out, std::string& error) {
  out.latin = FirstExisting({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  out.latinBold = FirstExisting({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
  out.chinese = FirstExisting({"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                               "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                               "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"});
  if (out.latin.empty()) out.latin = FontconfigMatch("DejaVu Sans", {"DejaVu Sans"});
  if (out.latinBold.empty()) {
    out.latinBold = FontconfigMatch("DejaVu Sans:bold", {"DejaVu Sans"});
    // Getting the regular file back means there is no real bold one. The empty name makes
    // FontCache::For thicken the regular font, and a missing bold file is therefore not an error.
    if (out.latinBold == out.latin) out.latinBold.clear();
  }
  if (out.chinese.empty()) {
    out.chinese = FontconfigMatch("WenQuanYi Micro Hei", {"WenQuanYi", "Noto Sans CJK"});
  }
  if (out.chinese.empty()) {
    out.chinese = FontconfigMatch("Noto Sans CJK SC", {"WenQuanYi", "Noto Sans CJK"});
  }
  error.clear();
  if (out.latin.empty()) {
    error += "no Latin font: install the Debian package fonts-dejavu-core (DejaVu Sans)";
  }
  if (out.chinese.empty()) {
    if (!error.empty()) error += "; ";
    error +=
        "no Chinese font: install the Debian package fonts-wqy-microhei (WenQuanYi Micro Hei) or "
        "fonts-noto-cjk";
  }
  return error.empty();
}

bool HasCjk(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // The lead byte gives the length and the top bits, and each following byte adds six. For E4 B8
    // AD: 0x4, then 0x138, then 0x4E2D, which is in the first range. A byte that cannot lead a
    // sequence leaves cp at 0 and is stepped over alone.
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    int n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 0xE) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c >> 3) == 0x1E) {
      cp = c & 0x07;
      n = 4;
    }
    for (int k = 1; k < n && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // CJK radicals, punctuation, kana, unified ideographs, compatibility and full-width forms.
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF)) {
      return true;
    }
    i += static_cast<std::size_t>(n);
  }
  return false;
}

FontCache::~FontCache() {
  for (auto& [key, font] : open_) {
    if (font != nullptr) TTF_CloseFont(font);
  }
}

TTF_Font* FontCache::For(std::string_view text, int pixels, bool bold) {
  const bool cjk = HasCjk(text);
  std::string file = cjk ? files_.chinese : files_.latin;
  bool style_bold = bold;
  if (!cjk && bold && !files_.latinBold.empty()) {
    // A real bold file needs no bold style on top, so the style is dropped.
    file = files_.latinBold;
    style_bold = false;
  }
  // Without a file for this script the other font is tried.
  if (file.empty()) file = cjk ? files_.latin : files_.chinese;
  if (pixels < 1) pixels = 1;
  // The style is part of the key because it is set on the TTF_Font itself: regular and thickened
  // text need separate handles to the same file.
  auto key = std::make_tuple(file, pixels, style_bold);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(file.c_str(), pixels);
  if (font != nullptr && style_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  // A failed open is stored as nullptr as well, so the file is not tried again for each label.
  open_[key] = font;
  return font;
}

}  // namespace engine::sdl
