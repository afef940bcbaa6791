/*
 * Walks a folder tree and registers its pictures and sounds under their relative paths without
 * extension. Pictures are opened just far enough to read their pixel size, while sounds are
 * registered by file name without being opened. Unusable files and folder errors become text in
 * the returned scan, next to the counts of what was registered.
 */
#include "engine/sdl/assets.h"

#include <array>
#include <fstream>

namespace engine::sdl {

namespace fs = std::filesystem;

bool PngSize(const fs::path& file, int& width, int& height) {
  std::ifstream in(file, std::ios::binary);
  // 24 bytes cover the 8-byte signature, the first chunk's length and type (4 each), then width at
  // offset 16 and height at offset 20. A shorter file fails the read.
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return false;
  static constexpr std::array<unsigned char, 8> kSig{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (std::size_t i = 0; i < kSig.size(); ++i) {
    if (h[i] != kSig[i]) return false;
  }
  // PNG stores numbers with the high byte first: 00 00 01 40 gives 256 + 64 = 320. A value with
  // the top bit set turns negative and is rejected below.
  auto be32 = [&](std::size_t o) {
    return static_cast<int>((static_cast<unsigned>(h[o]) << 24) |
                            (static_cast<unsigned>(h[o + 1]) << 16) |
                            (static_cast<unsigned>(h[o + 2]) << 8) | h[o + 3]);
  };
  width = be32(16);
  height = be32(20);
  return width > 0 && height > 0;
}

AssetScan RegisterAssetFolder(Resources& resources, const fs::path& folder) {
  AssetScan scan;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    scan.problems.push_back(folder.string() + ": no such folder");
    return scan;
  }
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path& file = it->path();
    std::string ext = file.extension().string();
    // tolower is undefined for negative char values, hence the cast. Lowercasing lets "A.PNG"
    // match too.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    fs::path rel = fs::relative(file, folder, ec);
    if (ec) continue;
    rel.replace_extension();
    // The generic form uses forward slashes on every platform, which the "CarModel/" test relies
    // on.
    const std::string path = rel.generic_string();
    if (ext == ".png") {
      int w = 0;
      int h = 0;
      if (!PngSize(file, w, h)) {
        scan.problems.push_back(file.string() + ": not a PNG picture");
        continue;
      }
      Sprite sprite;
      sprite.name = path;
      sprite.size = Vec2{static_cast<float>(w), static_cast<float>(h)};
      sprite.file = file.string();
      if (path.starts_with("CarModel/")) {
        Model model;
        model.name = path;
        // The size is copied before the sprite is moved into the shared pointer.
        model.size = sprite.size;
        model.sprite = std::make_shared<const Sprite>(std::move(sprite));
        resources.Register(path, std::move(model));
        ++scan.models;
      } else {
        resources.Register(path, std::move(sprite));
        ++scan.sprites;
      }
    } else if (ext == ".wav" || ext == ".ogg") {
      Sound sound;
      sound.name = path;
      sound.file = file.string();
      resources.Register(path, std::move(sound));
      ++scan.sounds;
    }
  }
  // A successful increment clears ec, so an error left here means the walk itself stopped early;
  // entries registered before that remain.
  if (ec) scan.problems.push_back(folder.string() + ": " + ec.message());
  return scan;
}

}  // namespace engine::sdl
