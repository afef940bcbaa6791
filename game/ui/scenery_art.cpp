/*
 * Paints the scenery in code: hills for the upper layer, planted ground for the lower one, and
 * streaks for the speed-up. Each builder fills a Canvas pixel by pixel and wraps its buffer in a
 * sprite whose display size is independent of the pixel size. Shapes come from sines and an
 * integer hash, so the same area gives the same picture on each call. The patterns close across
 * the width, which lets two copies stand side by side without a seam.
 */
#include "game/ui/scenery_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/math.h"

namespace game::scenery {

namespace {

constexpr float kTau = 6.2831853f;

struct Rgb {
  float r, g, b;
};

// The colours of one area. kPalettes is indexed by area number, so the order of its rows matters.
struct Palette {
  Rgb farHill;
  Rgb nearHill;
  Rgb ground;
  Rgb groundDark;
  Rgb accent;  // flowers, stones
};

// Countryside, harbour, downtown, coast, mountains, speedway.
constexpr std::array<Palette, kAreas> kPalettes = {{
    {{0.55f, 0.75f, 0.55f},
     {0.36f, 0.62f, 0.34f},
     {0.45f, 0.72f, 0.33f},
     {0.36f, 0.6f, 0.27f},
     {0.98f, 0.9f, 0.35f}},
    {{0.5f, 0.65f, 0.78f},
     {0.36f, 0.5f, 0.64f},
     {0.55f, 0.7f, 0.5f},
     {0.45f, 0.6f, 0.42f},
     {0.95f, 0.95f, 0.98f}},
    {{0.6f, 0.62f, 0.72f},
     {0.42f, 0.44f, 0.55f},
     {0.5f, 0.55f, 0.5f},
     {0.42f, 0.46f, 0.43f},
     {0.95f, 0.6f, 0.3f}},
    {{0.62f, 0.8f, 0.85f},
     {0.9f, 0.82f, 0.6f},
     {0.86f, 0.78f, 0.55f},
     {0.76f, 0.68f, 0.46f},
     {0.3f, 0.65f, 0.8f}},
    {{0.62f, 0.66f, 0.75f},
     {0.45f, 0.5f, 0.58f},
     {0.5f, 0.62f, 0.45f},
     {0.4f, 0.52f, 0.37f},
     {0.95f, 0.97f, 1.0f}},
    {{0.78f, 0.55f, 0.45f},
     {0.6f, 0.38f, 0.32f},
     {0.48f, 0.5f, 0.52f},
     {0.38f, 0.4f, 0.42f},
     {0.95f, 0.2f, 0.2f}},
}};

std::uint8_t Byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// An RGBA buffer stored row by row from the top, fully transparent at first. Sprite shares the
// buffer instead of copying it, so a Set made afterwards would also change the finished sprite.
class Canvas {
 public:
  Canvas(int w, int h) : pixels_(std::make_shared<engine::Pixels>()) {
    pixels_->width = w;
    pixels_->height = h;
    pixels_->rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  }
  int w() const { return pixels_->width; }
  int h() const { return pixels_->height; }
  // y from the top.
  void Set(int x, int y, Rgb c, float a = 1.0f) {
    // There is no range check: callers must keep x below w(), y below h() and both at 0 or more.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w()) +
                           static_cast<std::size_t>(x)) *
                          4;
    // Over what is there already.
    const float old = pixels_->rgba[i + 3] / 255.0f;
    const float out = a + old * (1 - a);
    // Nothing visible results, and going on would divide by zero in mix.
    if (out <= 0) return;
    auto mix = [&](std::size_t k, float v) {
      const float prev = pixels_->rgba[i + k] / 255.0f;
      // Colours are stored without alpha multiplied in, hence the division. White at 0.5 over
      // opaque black gives out = 1 and a channel of 0.5.
      pixels_->rgba[i + k] = Byte((v * a + prev * old * (1 - a)) / out);
    };
    mix(0, c.r);
    mix(1, c.g);
    mix(2, c.b);
    pixels_->rgba[i + 3] = Byte(out);
  }
  std::shared_ptr<const engine::Sprite> Sprite(std::string name, engine::Vec2 size) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = std::move(name);
    sprite->size = size;
    sprite->pixels = pixels_;
    return sprite;
  }

 private:
  std::shared_ptr<engine::Pixels> pixels_;
};

// A height that repeats over the width: a sum of sines with whole periods.
float Ridge(float u, int k1, int k2, float p1, float p2) {
  // k1 and k2 must be whole for u = 0 and u = 1 to meet. The weights add up to 1, so the result
  // stays within -1 and 1.
  return 0.6f * std::sin(kTau * (static_cast<float>(k1) * u + p1)) +
         0.4f * std::sin(kTau * (static_cast<float>(k2) * u + p2));
}

// A small deterministic hash of two integers, in [0, 1).
float Hash(int a, int b) {
  // Unsigned arithmetic makes the overflow well defined. The low 16 bits divided by 65536 stay
  // below 1.
  std::uint32_t h =
      static_cast<std::uint32_t>(a) * 374761393u + static_cast<std::uint32_t>(b) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65536.0f;
}

Rgb Shade(Rgb c, float f) {
  return {c.r * f, c.g * f, c.b * f};
}

}  // namespace

std::shared_ptr<const engine::Sprite> UpperLayer(int area) {
  // An area outside the table borrows the nearest palette row, while the ridge phases and the
  // sprite name still use the number given.
  const Palette& p = kPalettes[static_cast<std::size_t>(std::clamp(area, 0, kAreas - 1))];
  Canvas c(360, 86);
  const float a = static_cast<float>(area);
  for (int x = 0; x < c.w(); ++x) {
    const float u = static_cast<float>(x) / static_cast<float>(c.w());
    // Rows count downwards, so the far crest lies between rows 20 and 48 and the near one between
    // 46 and 66. Pixels above both stay transparent.
    const float far = 34 + 14 * Ridge(u, 2, 5, 0.1f * a, 0.3f + 0.07f * a);
    const float near = 56 + 10 * Ridge(u, 3, 7, 0.5f + 0.05f * a, 0.2f * a);
    for (int y = 0; y < c.h(); ++y) {
      const float fy = static_cast<float>(y);
      if (fy >= far) c.Set(x, y, Shade(p.farHill, 0.9f + 0.1f * (fy - far) / 40.0f));
      // Drawn after the far hill so that the near one covers it.
      if (fy >= near) c.Set(x, y, Shade(p.nearHill, 1.0f - 0.15f * (fy - near) / 30.0f));
    }
  }
  return c.Sprite("SceneryUpper" + std::to_string(area), {engine::kCanvasWidth, 260.0f});
}

std::shared_ptr<const engine::Sprite> LowerLayer(int area) {
  const Palette& p = kPalettes[static_cast<std::size_t>(std::clamp(area, 0, kAreas - 1))];
  Canvas c(216, 272);
  for (int y = 0; y < c.h(); ++y) {
    for (int x = 0; x < c.w(); ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(c.w());
      // Soft bands of two ground colours that repeat across the tile.
      const float band = 0.5f + 0.5f * std::sin(kTau * (3 * u) + static_cast<float>(y) * 0.045f);
      // band runs from 0 to 1, so a pixel goes at most 60% of the way to the dark colour. The y
      // term in the sine slants the bands.
      Rgb g{p.ground.r + (p.groundDark.r - p.ground.r) * band * 0.6f,
            p.ground.g + (p.groundDark.g - p.ground.g) * band * 0.6f,
            p.ground.b + (p.groundDark.b - p.ground.b) * band * 0.6f};
      c.Set(x, y, g);
    }
  }
  // Bushes and flowers on a grid of cells, each cell placed by a hash: the pattern repeats
  // because the cells wrap around the tile's width.
  constexpr int kCell = 24;
  // The 216 x 272 canvas gives 9 columns and 11 rows of cells. The columns fill the width exactly;
  // the lowest 8 pixel rows have no cell of their own.
  for (int cy = 0; cy < c.h() / kCell; ++cy) {
    for (int cx = 0; cx < c.w() / kCell; ++cx) {
      // The area shifts this roll, which changes what grows in a cell; the offsets below ignore
      // the area, so a cell's planting spot is the same in all of them. Rolls under 0.18 give a
      // flower, up to 0.55 a bush, and higher ones leave the cell empty.
      const float roll = Hash(cx + 31 * area, cy);
      if (roll > 0.55f) continue;
      // The hash adds 0 to 15 and the constant 4, so a centre lies 4 to 19 pixels into its cell.
      const int ox = cx * kCell + static_cast<int>(Hash(cx, cy + 97) * (kCell - 8)) + 4;
      const int oy = cy * kCell + static_cast<int>(Hash(cx + 53, cy) * (kCell - 8)) + 4;
      const bool flower = roll < 0.18f;
      const int r = flower ? 2 : 5;
      const Rgb colour = flower ? p.accent : Shade(p.groundDark, 0.8f);
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          if (dx * dx + dy * dy > r * r) continue;
          // In C++ the remainder of a negative number is negative, so the width is added and the
          // remainder taken again: -1 becomes 215. Rows are clipped instead, as the picture
          // repeats sideways only.
          const int x = ((ox + dx) % c.w() + c.w()) % c.w();
          const int y = oy + dy;
          if (y < 0 || y >= c.h()) continue;
          c.Set(x, y, colour, 0.9f);
        }
      }
    }
  }
  return c.Sprite("SceneryLower" + std::to_string(area), {engine::kCanvasWidth, 1360.0f});
}

std::shared_ptr<const engine::Sprite> SpeedStripes() {
  Canvas c(360, 100);
  const Rgb white{1, 1, 1};
  for (int line = 0; line < 9; ++line) {
    // Streaks start 10 rows apart with a jitter of 0 to 4 and are two rows thick, so no two share
    // a row.
    const int y = 8 + line * 10 + static_cast<int>(Hash(line, 7) * 5);
    const int start = static_cast<int>(Hash(line, 11) * static_cast<float>(c.w()));
    // Lengths run from 50 to 139, well under the width of 360, so a streak that wraps round the
    // edge never meets itself.
    const int length = 50 + static_cast<int>(Hash(line, 13) * 90);
    for (int i = 0; i < length; ++i) {
      const int x = (start + i) % c.w();
      // Each streak fades in toward its front (the right).
      const float a = 0.15f + 0.6f * static_cast<float>(i) / static_cast<float>(length);
      c.Set(x, y, white, a);
      if (y + 1 < c.h()) c.Set(x, y + 1, white, a * 0.6f);
    }
  }
  return c.Sprite("SpeedStripes", {engine::kCanvasWidth, 300.0f});
}

}  // namespace game::scenery
