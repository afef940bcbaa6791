#pragma once

// The resource registry: sprites, models and sounds addressed by path.
//
// Paths are names such as "CarTextures/12", "CarModel/12" or "Sounds/Bg", matched exactly.
// A resource is registered under its full path, or made on demand by a generator registered
// under a prefix ("CarTextures/"): the generator gets the rest of the path ("12") and returns
// the resource or nothing. What a generator made is kept, so each path is made once. An exact
// registration wins over a generator; of several matching prefixes the longest wins.
//
// An unknown path, or a path that holds another kind of resource, is a miss: the Load call
// returns nullptr and the miss is reported once per path. Find does the same without the
// report (for code that tries alternatives).
//
// Descriptors only describe: the drawing and audio backends turn them into textures and
// sounds. A sprite's picture is an image file, the bytes of an encoded image (e.g. a
// downloaded picture), or generated RGBA pixels; a sprite with none of them is a flat colour.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/math.h"

namespace engine {

// Decoded pixels, 4 bytes per pixel (R, G, B, A), rows from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool valid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};

// The fixed edges of a nine-slice picture (canvas pixels at the sprite's natural size): the
// corners keep their size, the edges stretch along their side, the centre both ways.
struct Borders {
  float left = 0.0f;
  float bottom = 0.0f;
  float right = 0.0f;
  float top = 0.0f;

  constexpr bool operator==(const Borders&) const = default;
  constexpr bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

struct Sprite {
  std::string name;
  // The natural size in canvas pixels (an image shown at its native size).
  Vec2 size{};
  // The nine-slice borders used when an image draws the sprite sliced.
  Borders border;
  // The picture, by the first one set: a file, encoded bytes, or decoded pixels.
  std::string file;
  std::shared_ptr<const std::vector<std::uint8_t>> encoded;
  std::shared_ptr<const Pixels> pixels;
  // The fill when there is no picture; multiplied with the picture otherwise.
  Color color = Color::White();

  bool hasPicture() const { return !file.empty() || encoded || pixels; }
};

// What the road shows for a car: a picture at its own size.
struct Model {
  std::string name;
  std::shared_ptr<const Sprite> sprite;
  Vec2 size{};
};

struct Sound {
  std::string name;
  // A sound file, or generated samples (16-bit signed, channels interleaved).
  std::string file;
  std::shared_ptr<const std::vector<std::int16_t>> samples;
  int sampleRate = 44100;
  int channels = 1;

  // Seconds of the generated samples (0 for a file; the backend knows its length).
  double duration() const {
    if (!samples || sampleRate <= 0 || channels <= 0) return 0.0;
    return static_cast<double>(samples->size()) / channels / sampleRate;
  }
};

using Resource = std::variant<Sprite, Model, Sound>;

class Resources {
 public:
  // Makes the resource for the rest of a path after a prefix; nothing = no such resource.
  using Generator = std::function<std::optional<Resource>(std::string_view rest)>;
  // Lists the rests of the paths a generator can make (for List).
  using Names = std::function<std::vector<std::string>()>;
  using Log = std::function<void(std::string_view)>;

  // `log` receives reports; empty = standard error.
  explicit Resources(Log log = {});

  // Registers (or replaces) the resource at `path`. An empty path is refused (reported).
  bool Register(std::string path, Resource resource);
  // Registers (or replaces) the generator of the paths starting with `prefix` (not empty).
  // Resources it made before are forgotten.
  bool RegisterGenerator(std::string prefix, Generator generator, Names names = {});
  void Unregister(std::string_view path);

  // The resource at `path`, or nullptr on a miss (reported once per path).
  std::shared_ptr<const Sprite> LoadSprite(std::string_view path);
  std::shared_ptr<const Model> LoadModel(std::string_view path);
  std::shared_ptr<const Sound> LoadSound(std::string_view path);
  // The same without reporting a miss.
  std::shared_ptr<const Resource> Find(std::string_view path);

  bool Contains(std::string_view path) { return Find(path) != nullptr; }
  // The known paths starting with `prefix` (registered ones and those the generators list),
  // sorted.
  std::vector<std::string> List(std::string_view prefix = {}) const;

 private:
  struct GeneratorEntry {
    Generator make;
    Names names;
  };
  template <class T>
  std::shared_ptr<const T> LoadAs(std::string_view path, const char* kind);
  void Miss(std::string_view path, const std::string& why);

  Log log_;
  std::map<std::string, std::shared_ptr<const Resource>, std::less<>> registered_;
  std::map<std::string, std::shared_ptr<const Resource>, std::less<>> generated_;
  std::map<std::string, GeneratorEntry, std::less<>> generators_;
  std::set<std::string, std::less<>> reported_;
};

}  // namespace engine
