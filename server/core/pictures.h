// The pictures that answers name (wheel slots, task icons, payout platforms, the invitation
// picture, the default head picture), generated at start as small PNG files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/settings.h"

namespace server::core {

// A PNG file of an RGBA image (`rgba` holds width * height * 4 bytes, rows top to bottom).
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

// A picture for a file name: a rounded badge whose colour and mark follow from the name.
std::string GeneratePicture(std::string_view name, int size = 96);

// True for a plain relative picture name: letters, digits, "_-." and "/" between parts, ending
// in ".png", without ".." or empty parts.
bool IsPictureName(std::string_view name);

class Pictures {
 public:
  // Generates every picture that `config` names.
  explicit Pictures(const Config& config);

  // The PNG bytes of `name`, absent for a name that is not served.
  const std::string* Find(std::string_view name) const;
  std::size_t size() const { return files_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace server::core
