// The SDL2 drawing backend: draws the engine's per-frame draw list with an SDL_Renderer
// (accelerated, or SDL's software renderer into a window or an off-screen surface).
//
// Masks: the commands between a mask's begin and end are drawn into a transparent layer of
// the output's size; the part the mask hides is then cut out of the layer (written as fully
// transparent pixels: the circle, the rect, or everything around them) and the layer is laid
// over what was drawn before. Layers nest. A sprite-shaped mask uses its rect.
//
// The 1080 x 1920 canvas is mapped into the output with one uniform scale and centred; the
// bars beside it are drawn black. Pictures become textures once per picture (by file, or by
// the sprite that carries encoded bytes or pixels); labels become textures once per distinct
// text, size, style and wrap width, and are drawn again from the cache until the text
// changes. A cached label that no frame drew for a while is freed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/render.h"
#include "engine/sdl/fonts.h"

namespace engine::sdl {

class Renderer : public RenderBackend {
 public:
  using Log = std::function<void(std::string_view)>;

  // `renderer` and `fonts` are not owned and must outlive this backend.
  Renderer(SDL_Renderer* renderer, FontCache& fonts, Log log = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void Draw(const DrawList& list) override;

  void BeginFrame();
  void DrawImage(const ImageCommand& command);
  void DrawNineSlice(const NineSliceCommand& command);
  void DrawText(const TextCommand& command);
  void BeginMask(const MaskBeginCommand& command);
  void EndMask();
  void EndFrame();

  SDL_Renderer* sdl() const { return renderer_; }
  // The canvas area in output pixels (recomputed from the output size at each BeginFrame).
  SDL_FRect viewport() const { return viewport_; }
  float scale() const { return scale_; }

  // Counters for tests and the benchmark.
  std::size_t cachedTextures() const { return textures_.size(); }
  std::size_t cachedLabels() const { return labels_.size(); }
  long long labelRenders() const { return label_renders_; }

  // The texture of a sprite (nullptr for a flat colour or a picture that cannot be read).
  SDL_Texture* TextureOf(const std::shared_ptr<const Sprite>& sprite);

 private:
  struct Label {
    SDL_Texture* texture = nullptr;
    SDL_Texture* outline = nullptr;  // the glyphs' outline, drawn below them
    int width = 0;
    int height = 0;
    int outlinePixels = 0;
    long long lastUsed = 0;
  };
  // Text, size, bold, wrap width, horizontal alignment, outline width (output pixels).
  using LabelKey = std::tuple<std::string, int, bool, int, int, int>;
  struct Layer {
    SDL_Texture* texture = nullptr;
    MaskBeginCommand mask;
  };

  Label& LabelFor(const TextCommand& c, int pixels, int wrap, int horizontal, int outline);
  void CopyTexture(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, float rotation,
                   const SDL_FPoint& centre, Color color);
  void CutOut(const MaskBeginCommand& mask);

  SDL_FRect ToScreen(const Rect& world) const;
  bool ApplyClip(const std::optional<Rect>& clip);
  void ResetClip();
  void Report(const std::string& message);

  SDL_Renderer* renderer_;
  FontCache& fonts_;
  Log log_;
  SDL_Texture* white_ = nullptr;
  SDL_FRect viewport_{0, 0, kCanvasWidth, kCanvasHeight};
  float scale_ = 1.0f;
  long long frame_ = 0;
  long long label_renders_ = 0;
  // Textures by picture: "file:<path>" or "sprite:<address>" (kept with the sprite alive).
  std::unordered_map<std::string, SDL_Texture*> textures_;
  std::unordered_map<std::string, std::weak_ptr<const Sprite>> sprite_owners_;
  std::map<LabelKey, Label> labels_;
  std::vector<Layer> layers_;
  SDL_Rect clip_{0, 0, 0, 0};
  bool clip_set_ = false;
  std::vector<SDL_Texture*> spare_layers_;
  int layer_w_ = 0;
  int layer_h_ = 0;
  std::set<std::string> reported_;
};

// Decodes a sprite's picture into a surface (RGBA), nullptr when it cannot; the caller frees it.
SDL_Surface* LoadSpriteSurface(const Sprite& sprite, std::string& error);

}  // namespace engine::sdl
