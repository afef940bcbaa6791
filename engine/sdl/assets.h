// The game's pictures and sounds on disk, registered in the resource registry by path.
//
// A folder holds one file per resource path: "CarTextures/12.png" is the sprite
// "CarTextures/12", "Sounds/Bg.wav" (or .ogg) the sound "Sounds/Bg". The road models
// "CarModel/N" are models whose sprite is the picture at that path. A sprite's natural size is
// the picture's size in pixels, one canvas pixel per picture pixel.
//
// Several folders can be registered in turn: a later folder's file replaces an earlier one at
// the same path (the generated art first, then an artist's override folder).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources.h"

namespace engine::sdl {

struct AssetScan {
  int sprites = 0;
  int models = 0;
  int sounds = 0;
  std::vector<std::string> problems;  // files that could not be used, with the reason
};

// Registers every picture and sound file below `folder`. A missing folder is a problem.
AssetScan RegisterAssetFolder(Resources& resources, const std::filesystem::path& folder);

// The width and height of a PNG file from its header; false when it is not a PNG.
bool PngSize(const std::filesystem::path& file, int& width, int& height);

}  // namespace engine::sdl
