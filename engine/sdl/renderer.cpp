/*
 * Draws a DrawList with an SDL_Renderer, fitting the fixed canvas into the output with bars where
 * the proportions differ. Draw runs BeginFrame, which works out scale_ and viewport_, then the
 * commands in list order, then EndFrame, which drops stale textures. ToScreen, ApplyClip and
 * CopyTexture are shared by the drawing methods and depend on that setup. A mask redirects drawing
 * into a layer texture, and EndMask cuts the layer and copies it back. Pictures, rendered labels
 * and spare layers are cached between frames.
 */
#include "engine/sdl/renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <variant>

namespace engine::sdl {

namespace {

// Maps 0..1 to 0..255, rounded to the nearest: 0.5 gives 128. NaN fails the first test and becomes
// 0, so it never reaches the rounding.
Uint8 Channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<Uint8>(std::lround(v * 255.0f));
}

// How long (frames) a label texture no frame drew stays cached.
constexpr long long kLabelKeepFrames = 180;

int HorizontalOf(TextAlignment a) {  // 0 left, 1 centre, 2 right
  switch (a) {
    case TextAlignment::UpperLeft:
    case TextAlignment::MiddleLeft:
    case TextAlignment::LowerLeft:
      return 0;
    case TextAlignment::UpperRight:
    case TextAlignment::MiddleRight:
    case TextAlignment::LowerRight:
      return 2;
    default:
      return 1;
  }
}

int VerticalOf(TextAlignment a) {  // 0 top, 1 middle, 2 bottom
  switch (a) {
    case TextAlignment::UpperLeft:
    case TextAlignment::UpperCenter:
    case TextAlignment::UpperRight:
      return 0;
    case TextAlignment::LowerLeft:
    case TextAlignment::LowerCenter:
    case TextAlignment::LowerRight:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

// The file wins over encoded data, and that over raw pixels. The result is a new surface in R, G,
// B, A byte order that the caller must free, or nullptr with `error` set.
SDL_Surface* LoadSpriteSurface(const Sprite& sprite, std::string& error) {
  SDL_Surface* loaded = nullptr;
  if (!sprite.file.empty()) {
    loaded = IMG_Load(sprite.file.c_str());
  } else if (sprite.encoded && !sprite.encoded->empty()) {
    SDL_RWops* rw =
        SDL_RWFromConstMem(sprite.encoded->data(), static_cast<int>(sprite.encoded->size()));
    loaded = rw != nullptr ? IMG_Load_RW(rw, 1) : nullptr;
  } else if (sprite.pixels && sprite.pixels->valid()) {
    const Pixels& p = *sprite.pixels;
    // This surface only borrows the sprite's pixels. The duplicate owns its memory, so it can be
    // freed below like a loaded picture. The const_cast is harmless because the view is only read.
    SDL_Surface* view =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width,
                                           p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (view != nullptr) {
      loaded = SDL_DuplicateSurface(view);
      SDL_FreeSurface(view);
    }
  } else {
    error = "the sprite has no picture";
    return nullptr;
  }
  if (loaded == nullptr) {
    error = IMG_GetError();
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) error = SDL_GetError();
  return rgba;
}

Renderer::Renderer(SDL_Renderer* renderer, FontCache& fonts, Log log)
    : renderer_(renderer), fonts_(fonts), log_(std::move(log)) {
  // One white pixel stands in where a texture is needed but there is no picture: SDL multiplies a
  // texture by its colour mod, so white comes out as exactly the wanted colour at any size.
  SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
  if (one != nullptr) {
    SDL_FillRect(one, nullptr, SDL_MapRGBA(one->format, 255, 255, 255, 255));
    white_ = SDL_CreateTextureFromSurface(renderer_, one);
    SDL_FreeSurface(one);
  }
  if (white_ != nullptr) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
}

// The textures belong to renderer_, which is not destroyed here and has to outlive this object.
Renderer::~Renderer() {
  for (auto& [k, t] : textures_) {
    if (t != nullptr) SDL_DestroyTexture(t);
  }
  for (auto& [k, l] : labels_) {
    if (l.texture != nullptr) SDL_DestroyTexture(l.texture);
    if (l.outline != nullptr) SDL_DestroyTexture(l.outline);
  }
  // Layers still in use join the spare ones so that one loop frees both. Their textures can be
  // null if creation failed.
  for (Layer& l : layers_) spare_layers_.push_back(l.texture);
  for (SDL_Texture* t : spare_layers_) {
    if (t != nullptr) SDL_DestroyTexture(t);
  }
  if (white_ != nullptr) SDL_DestroyTexture(white_);
}

void Renderer::Report(const std::string& message) {
  // insert tells whether the message is new. A picture that fails in every frame is thus logged
  // once.
  if (!reported_.insert(message).second) return;
  if (log_) {
    log_(message);
  } else {
    std::cerr << message << "\n";
  }
}

void Renderer::Draw(const DrawList& list) {
  BeginFrame();
  for (const DrawCommand& c : list.commands()) {
    if (const auto* i = std::get_if<ImageCommand>(&c)) {
      DrawImage(*i);
    } else if (const auto* n = std::get_if<NineSliceCommand>(&c)) {
      DrawNineSlice(*n);
    } else if (const auto* t = std::get_if<TextCommand>(&c)) {
      DrawText(*t);
    } else if (const auto* m = std::get_if<MaskBeginCommand>(&c)) {
      BeginMask(*m);
    } else if (std::holds_alternative<MaskEndCommand>(c)) {
      EndMask();
    }
  }
  while (!layers_.empty()) EndMask();  // an unbalanced list still shows
  EndFrame();
}

void Renderer::BeginFrame() {
  ++frame_;
  int w = 0;
  int h = 0;
  // The window must be the target before the size is asked for, since SDL reports the size of the
  // current target.
  SDL_SetRenderTarget(renderer_, nullptr);
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    w = static_cast<int>(kCanvasWidth);
    h = static_cast<int>(kCanvasHeight);
  }
  // The smaller ratio fits the whole canvas. If the canvas were 1000 by 500 and the output 1000 by
  // 600, scale_ would be 1, the drawn height 500, and viewport_ would start at y 50 with a bar of
  // 50 above and below.
  scale_ = std::min(static_cast<float>(w) / kCanvasWidth, static_cast<float>(h) / kCanvasHeight);
  const float vw = kCanvasWidth * scale_;
  const float vh = kCanvasHeight * scale_;
  viewport_ = SDL_FRect{(static_cast<float>(w) - vw) / 2, (static_cast<float>(h) - vh) / 2, vw, vh};
  // Layers are as large as the output, so a change of size makes the spare ones useless. None is
  // in use at this point, because Draw ends every open mask before the frame is over.
  if (w != layer_w_ || h != layer_h_) {
    for (SDL_Texture* t : spare_layers_) {
      if (t != nullptr) SDL_DestroyTexture(t);
    }
    spare_layers_.clear();
    layer_w_ = w;
    layer_h_ = h;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // Half a pixel of tolerance keeps rounding in the scale from counting as a bar.
  const bool bars = vw + 0.5f < static_cast<float>(w) || vh + 0.5f < static_cast<float>(h);
  // Black bars beside the canvas; the canvas's own ground where nothing is drawn.
  SDL_SetRenderDrawColor(renderer_, bars ? 0 : 24, bars ? 0 : 28, bars ? 0 : 40, 255);
  SDL_RenderClear(renderer_);
  if (bars) {
    // With bars the clear has painted the whole output black, so the canvas ground is filled in
    // separately.
    SDL_SetRenderDrawColor(renderer_, 24, 28, 40, 255);
    SDL_RenderFillRectF(renderer_, &viewport_);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::EndFrame() {
  ResetClip();
  for (auto it = labels_.begin(); it != labels_.end();) {
    // A label last drawn in frame 100 survives frame 280, where the difference is 180, and is
    // dropped in frame 281. Text that changes often would otherwise pile up textures.
    if (frame_ - it->second.lastUsed > kLabelKeepFrames) {
      if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
      if (it->second.outline != nullptr) SDL_DestroyTexture(it->second.outline);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = sprite_owners_.begin(); it != sprite_owners_.end();) {
    // Only sprites without a file have an entry here, so their textures go once the sprite is
    // freed. Textures loaded from files stay until the renderer is destroyed.
    if (it->second.expired()) {
      if (auto t = textures_.find(it->first); t != textures_.end()) {
        if (t->second != nullptr) SDL_DestroyTexture(t->second);
        textures_.erase(t);
      }
      it = sprite_owners_.erase(it);
    } else {
      ++it;
    }
  }
}

SDL_FRect Renderer::ToScreen(const Rect& world) const {
  // World: origin at the canvas centre, y up. Screen: origin top-left, y down.
  const float left = world.x + kCanvasWidth / 2;
  // The top edge in world space is yMax, and it becomes the y of the screen rect. If the canvas
  // were 1000 by 500 with scale_ 1 and viewport_ at (0, 50), a rect with x -100 and yMax 50 would
  // start at (400, 250).
  const float top = kCanvasHeight / 2 - world.yMax();
  return SDL_FRect{viewport_.x + left * scale_, viewport_.y + top * scale_, world.width * scale_,
                   world.height * scale_};
}

// False means that nothing of the area is visible and the caller should skip its drawing. Without
// a clip the canvas itself is the limit, which keeps drawing out of the bars.
bool Renderer::ApplyClip(const std::optional<Rect>& clip) {
  const SDL_FRect area = clip ? ToScreen(*clip) : viewport_;
  float x0 = std::max(area.x, viewport_.x);
  float y0 = std::max(area.y, viewport_.y);
  float x1 = std::min(area.x + area.w, viewport_.x + viewport_.w);
  float y1 = std::min(area.y + area.h, viewport_.y + viewport_.h);
  if (x1 <= x0 || y1 <= y0) return false;
  // Rounds outwards so that partly covered pixels are kept: 10.4 to 20.2 becomes x 10 with width
  // 11.
  SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
             static_cast<int>(std::ceil(x1) - std::floor(x0)),
             static_cast<int>(std::ceil(y1) - std::floor(y0))};
  // Setting the clip costs the renderer a state change: only when it changes.
  if (!clip_set_ || r.x != clip_.x || r.y != clip_.y || r.w != clip_.w || r.h != clip_.h) {
    SDL_RenderSetClipRect(renderer_, &r);
    clip_ = r;
    clip_set_ = true;
  }
  return true;
}

// Also forgets the remembered clip, so the next ApplyClip sets it afresh. This is needed after
// each change of render target, because SDL does not carry the clip over to the new target.
void Renderer::ResetClip() {
  SDL_RenderSetClipRect(renderer_, nullptr);
  clip_set_ = false;
}

// Returns a texture owned by the cache, or nullptr if there is no picture or it could not be
// loaded. The texture is made once per key, so later changes to the pixels of a living sprite are
// not picked up.
SDL_Texture* Renderer::TextureOf(const std::shared_ptr<const Sprite>& owner) {
  if (!owner || !owner->hasPicture()) return nullptr;
  const Sprite& sprite = *owner;
  std::string key;
  if (!sprite.file.empty()) {
    key = "file:" + sprite.file;
  } else {
    // Pictures carried by the sprite itself (downloads, generated pixels) are freed with it.
    key = "sprite:" + std::to_string(reinterpret_cast<std::uintptr_t>(&sprite));
  }
  if (auto it = textures_.find(key); it != textures_.end()) {
    auto o = sprite_owners_.find(key);
    // A file key has no owner entry and is valid as it stands. For the others the owner must still
    // be alive.
    if (o == sprite_owners_.end() || !o->second.expired()) return it->second;
    // A sprite freed this frame whose address was taken by a new one: not the same picture.
    if (it->second != nullptr) SDL_DestroyTexture(it->second);
    textures_.erase(it);
  }
  // Lets EndFrame notice when the sprite is gone, without keeping it alive.
  if (sprite.file.empty()) sprite_owners_[key] = owner;
  std::string error;
  SDL_Texture* texture = nullptr;
  if (SDL_Surface* surface = LoadSpriteSurface(sprite, error)) {
    texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (texture == nullptr) error = SDL_GetError();
  }
  if (texture == nullptr) {
    Report("cannot draw the picture of \"" + sprite.name + "\": " + error);
  } else {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  // A failure is remembered as nullptr too, so a broken picture is not loaded again in each frame.
  textures_[key] = texture;
  return texture;
}

void Renderer::DrawImage(const ImageCommand& c) {
  Color color = c.color;
  SDL_Texture* texture = nullptr;
  if (c.sprite) {
    // The sprite's own tint multiplies the command's colour, alpha included: 0.5 and 0.5 give
    // 0.25.
    color.r *= c.sprite->color.r;
    color.g *= c.sprite->color.g;
    color.b *= c.sprite->color.b;
    color.a *= c.sprite->color.a;
    texture = TextureOf(c.sprite);
  }
  if (color.a <= 0.0f || c.fillAmount <= 0.0f) return;
  // This covers both an image without a sprite and one whose picture failed to load. A plain fill
  // cannot be turned, so rotated ones go on to the white texture.
  if (texture == nullptr && c.rotation == 0.0f) {
    // A flat rectangle: a plain fill.
    if (!ApplyClip(c.clip)) return;
    SDL_FRect dst = ToScreen(c.rect);
    dst.w *= std::min(1.0f, c.fillAmount);
    SDL_SetRenderDrawColor(renderer_, Channel(color.r), Channel(color.g), Channel(color.b),
                           Channel(color.a));
    SDL_RenderFillRectF(renderer_, &dst);
    return;
  }
  if (texture == nullptr) texture = white_;
  if (texture == nullptr) return;
  if (!ApplyClip(c.clip)) return;

  int tw = 1;
  int th = 1;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  SDL_FRect dst = ToScreen(c.rect);
  if (c.preserveAspect && texture != white_ && tw > 0 && th > 0 && dst.w > 0 && dst.h > 0) {
    // Fits the picture inside the rect and shares out the free space by the pivot. A 100 by 50
    // texture in a 200 by 200 rect gets scale 2 and becomes 200 by 100; with pivot y 0.5 it moves
    // down by 50. The pivot's y points up, hence 1 - y.
    const float s = std::min(dst.w / static_cast<float>(tw), dst.h / static_cast<float>(th));
    const float w = static_cast<float>(tw) * s;
    const float h = static_cast<float>(th) * s;
    dst.x += (dst.w - w) * c.pivot.x;
    dst.y += (dst.h - h) * (1.0f - c.pivot.y);
    dst.w = w;
    dst.h = h;
  }
  // The pivot, relative to the destination's top-left corner, before the fill cuts it.
  const SDL_FPoint centre{dst.w * c.pivot.x, dst.h * (1.0f - c.pivot.y)};
  SDL_Rect src{0, 0, tw, th};
  const float fill = std::min(1.0f, c.fillAmount);
  if (fill < 1.0f) {
    // The picture is cut from the right and not squeezed: at a fill of 0.25 a texture 100 wide
    // shows its left 25 pixels in a quarter of the width. At least one source pixel stays, so that
    // a tiny fill still has something to copy.
    src.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(tw) * fill)));
    dst.w *= fill;
  }
  CopyTexture(texture, &src, dst, c.rotation, centre, color);
}

void Renderer::CopyTexture(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst,
                           float rotation, const SDL_FPoint& centre, Color color) {
  // Both mods stay on the texture, and textures are shared between commands, so they are set
  // before each copy.
  SDL_SetTextureColorMod(texture, Channel(color.r), Channel(color.g), Channel(color.b));
  SDL_SetTextureAlphaMod(texture, Channel(color.a));
  if (rotation == 0.0f) {
    SDL_RenderCopyF(renderer_, texture, src, &dst);
  } else {
    // SDL turns clockwise for positive angles. The minus sign makes a positive rotation turn
    // counterclockwise on the screen. `centre` is relative to the corner of dst.
    SDL_RenderCopyExF(renderer_, texture, src, &dst, -rotation, &centre, SDL_FLIP_NONE);
  }
}

void Renderer::DrawNineSlice(const NineSliceCommand& c) {
  Color color = c.color;
  SDL_Texture* texture = nullptr;
  if (c.sprite) {
    color.r *= c.sprite->color.r;
    color.g *= c.sprite->color.g;
    color.b *= c.sprite->color.b;
    color.a *= c.sprite->color.a;
    texture = TextureOf(c.sprite);
  }
  if (color.a <= 0.0f) return;
  if (texture == nullptr) texture = white_;
  if (texture == nullptr || !ApplyClip(c.clip)) return;
  int tw = 1;
  int th = 1;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  const SDL_FRect dst = ToScreen(c.rect);
  // Source borders in texture pixels (the sprite's own), drawn borders in output pixels.
  const Borders sb = c.sprite ? c.sprite->border : Borders{};
  // A texture may differ in size from the sprite's stated size, and these factors convert the
  // borders: a size of 50 with a texture 100 wide doubles them.
  const float sx = c.sprite && c.sprite->size.x > 0 ? static_cast<float>(tw) / c.sprite->size.x : 1;
  const float sy = c.sprite && c.sprite->size.y > 0 ? static_cast<float>(th) / c.sprite->size.y : 1;
  float l = c.border.left * scale_;
  float r = c.border.right * scale_;
  float b = c.border.bottom * scale_;
  float t = c.border.top * scale_;
  // Borders wider than the target shrink in proportion so that they meet without overlapping: 30
  // and 10 in a width of 20 become 15 and 5. The middle column is then empty and skipped below.
  if (l + r > dst.w && l + r > 0) {
    const float k = dst.w / (l + r);
    l *= k;
    r *= k;
  }
  if (t + b > dst.h && t + b > 0) {
    const float k = dst.h / (t + b);
    t *= k;
    b *= k;
  }
  const int sl = static_cast<int>(std::lround(sb.left * sx));
  const int sr = static_cast<int>(std::lround(sb.right * sx));
  const int st = static_cast<int>(std::lround(sb.top * sy));
  const int sbm = static_cast<int>(std::lround(sb.bottom * sy));
  // Four cuts make three columns: a width of 100 with borders 10 and 20 gives 0, 10, 80, 100, so
  // the parts are 10, 70 and 20 wide. Rows and the target side work the same way.
  const int scol[4] = {0, sl, tw - sr, tw};
  const int srow[4] = {0, st, th - sbm, th};
  const float dcol[4] = {dst.x, dst.x + l, dst.x + dst.w - r, dst.x + dst.w};
  const float drow[4] = {dst.y, dst.y + t, dst.y + dst.h - b, dst.y + dst.h};
  // One turning point for the whole picture in output coordinates. Each part gets it relative to
  // its own corner, so that the nine parts turn together as one.
  const SDL_FPoint pivot{dst.x + dst.w * c.pivot.x, dst.y + dst.h * (1.0f - c.pivot.y)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && !c.fillCenter) continue;
      const SDL_Rect src{scol[col], srow[row], scol[col + 1] - scol[col],
                         srow[row + 1] - srow[row]};
      const SDL_FRect part{dcol[col], drow[row], dcol[col + 1] - dcol[col],
                           drow[row + 1] - drow[row]};
      // Skips parts with no source or no target area, such as the outer ones of a side without a
      // border.
      if (src.w <= 0 || src.h <= 0 || part.w <= 0 || part.h <= 0) continue;
      CopyTexture(texture, &src, part, c.rotation, SDL_FPoint{pivot.x - part.x, pivot.y - part.y},
                  color);
    }
  }
}

void Renderer::BeginMask(const MaskBeginCommand& m) {
  SDL_Texture* layer = nullptr;
  // Finished layers are reused, so the number of textures grows only with the depth of nested
  // masks.
  if (!spare_layers_.empty()) {
    layer = spare_layers_.back();
    spare_layers_.pop_back();
  } else {
    layer = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET,
                              layer_w_, layer_h_);
    if (layer == nullptr) Report(std::string("masks are not drawn: ") + SDL_GetError());
  }
  if (layer != nullptr) SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
  // Pushed even without a texture, so that the matching EndMask removes this entry and not an
  // outer one. The content then goes unmasked to the current target.
  layers_.push_back(Layer{layer, m});
  if (layer == nullptr) return;
  SDL_SetRenderTarget(renderer_, layer);
  // The layer starts fully transparent, so that only what is drawn inside the mask reaches the
  // picture below. It is as large as the output, so ToScreen gives the same positions here.
  ResetClip();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Expects the mask's layer to be the render target, and builds the hidden area out of triangles.
void Renderer::CutOut(const MaskBeginCommand& m) {
  // Writes transparent pixels over the part the mask hides.
  const SDL_FRect r = ToScreen(m.rect);
  std::vector<SDL_Vertex> v;
  const SDL_Color clear{0, 0, 0, 0};
  auto tri = [&](SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) {
    v.push_back(SDL_Vertex{a, clear, {0, 0}});
    v.push_back(SDL_Vertex{b, clear, {0, 0}});
    v.push_back(SDL_Vertex{c, clear, {0, 0}});
  };
  const bool circle = m.shape == MaskShape::Circle;
  const SDL_FPoint centre{r.x + r.w / 2, r.y + r.h / 2};
  // The circle takes the shorter side as its diameter and sits in the middle of the rect.
  const float radius = std::min(r.w, r.h) / 2;
  const int segments = 64;
  auto on_circle = [&](int i, float rad) {
    // Index 64 is the same angle as index 0, which closes the ring when the last segment asks for
    // i + 1.
    const double a = 2.0 * M_PI * i / segments;
    return SDL_FPoint{centre.x + static_cast<float>(std::cos(a)) * rad,
                      centre.y + static_cast<float>(std::sin(a)) * rad};
  };
  if (m.mode == MaskMode::ShowOutside) {
    if (circle) {
      for (int i = 0; i < segments; ++i)
        tri(centre, on_circle(i, radius), on_circle(i + 1, radius));
    } else {
      const SDL_FPoint a{r.x, r.y}, b{r.x + r.w, r.y}, c{r.x + r.w, r.y + r.h}, d{r.x, r.y + r.h};
      tri(a, b, c);
      tri(a, c, d);
    }
  } else {
    // Everything around the shape: a ring out to beyond the corners of the output.
    const float far = static_cast<float>(layer_w_ + layer_h_) * 2;
    for (int i = 0; i < segments; ++i) {
      SDL_FPoint in0, in1;
      if (circle) {
        in0 = on_circle(i, radius);
        in1 = on_circle(i + 1, radius);
      } else {
        // The rect's outline, walked by the same angles, keeps the ring's triangles simple.
        auto on_rect = [&](int k) {
          const SDL_FPoint p = on_circle(k, 1.0f);
          const float dx = p.x - centre.x;
          const float dy = p.y - centre.y;
          const float sx = std::fabs(dx) > 1e-6f ? (r.w / 2) / std::fabs(dx) : 1e9f;
          const float sy = std::fabs(dy) > 1e-6f ? (r.h / 2) / std::fabs(dy) : 1e9f;
          // Follows the ray from the centre until it meets the nearer side. For a 200 by 100 rect
          // at 45 degrees, sx is about 141 and sy about 71, so the point lies 50 right and 50 down
          // of the centre. A ray parallel to a side would divide by zero, and the large constant
          // leaves the choice to the other axis.
          const float s = std::min(sx, sy);
          return SDL_FPoint{centre.x + dx * s, centre.y + dy * s};
        };
        in0 = on_rect(i);
        in1 = on_rect(i + 1);
      }
      const SDL_FPoint out0 = on_circle(i, far);
      const SDL_FPoint out1 = on_circle(i + 1, far);
      // Two triangles fill the strip between the outline and the far circle for this segment.
      tri(in0, out0, out1);
      tri(in0, out1, in1);
    }
  }
  // The vertices have alpha 0: blended they would change nothing, while without blending they
  // replace what is there by transparency.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // SDL_RenderGeometry blends with the renderer's draw blend mode for untextured triangles.
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::EndMask() {
  if (layers_.empty()) return;
  Layer layer = layers_.back();
  layers_.pop_back();
  // Without a texture BeginMask did not switch the target, so there is nothing to undo.
  if (layer.texture == nullptr) return;
  ResetClip();
  // The cut has to come while the layer is still the target; only then does drawing return to the
  // layer now on top of the stack, or to the window.
  CutOut(layer.mask);
  SDL_SetRenderTarget(renderer_, layers_.empty() ? nullptr : layers_.back().texture);
  ResetClip();
  SDL_SetTextureColorMod(layer.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(layer.texture, 255);
  // Layer and target have the same size, so the copy is one to one. The clip was reset before it
  // and the colour mods are neutral, so the content arrives as it was drawn.
  SDL_RenderCopy(renderer_, layer.texture, nullptr, nullptr);
  spare_layers_.push_back(layer.texture);
}

Renderer::Label& Renderer::LabelFor(const TextCommand& c, int pixels, int wrap, int horizontal,
                                    int outline) {
  // The key holds what shapes the picture. Colour is left out because the glyphs are rendered
  // white and tinted by CopyTexture, so one texture serves every colour.
  LabelKey key{c.text, pixels, c.bold, wrap, horizontal, outline};
  auto it = labels_.find(key);
  if (it != labels_.end()) return it->second;
  Label label;
  label.outlinePixels = outline;
  TTF_Font* font = fonts_.For(c.text, pixels, c.bold);
  if (font == nullptr) {
    Report(std::string("cannot open a font: ") + TTF_GetError());
    // The empty label is cached as well. As long as it keeps being asked for, the font is not
    // tried again.
    return labels_.emplace(key, label).first->second;
  }
  TTF_SetFontWrappedAlign(font, horizontal == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                : horizontal == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                  : TTF_WRAPPED_ALIGN_CENTER);
  // A text that fits on one line is drawn unwrapped: its picture is only as wide as the text.
  int single_w = 0;
  const bool one_line = c.text.find('\n') == std::string::npos &&
                        TTF_SizeUTF8(font, c.text.c_str(), &single_w, nullptr) == 0 &&
                        (wrap == 0 || single_w <= wrap);
  auto render = [&]() -> SDL_Texture* {
    SDL_Surface* s =
        one_line
            ? TTF_RenderUTF8_Blended(font, c.text.c_str(), SDL_Color{255, 255, 255, 255})
            : TTF_RenderUTF8_Blended_Wrapped(font, c.text.c_str(), SDL_Color{255, 255, 255, 255},
                                             static_cast<Uint32>(wrap));
    if (s == nullptr) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (t != nullptr) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Only the first render sets the size, which belongs to the glyph picture.
    if (label.width == 0) {
      label.width = s->w;
      label.height = s->h;
    }
    SDL_FreeSurface(s);
    return t;
  };
  label.texture = render();
  ++label_renders_;
  if (outline > 0) {
    // The outline is set on the font, which FontCache shares with other labels, so it goes back to
    // 0 afterwards. The glyph size is put back too, because DrawText aligns by it and reads the
    // outline's size from its texture.
    TTF_SetFontOutline(font, outline);
    const int w = label.width;
    const int h = label.height;
    label.width = 0;
    label.outline = render();
    label.width = w;
    label.height = h;
    TTF_SetFontOutline(font, 0);
  }
  return labels_.emplace(key, label).first->second;
}

void Renderer::DrawText(const TextCommand& c) {
  if (c.text.empty() || c.color.a <= 0.0f) return;
  // Glyphs are rendered at their final output size and copied unscaled, which keeps them sharp.
  // After a resize the pixel size usually differs, so new labels are made and the old ones expire
  // in EndFrame.
  const int pixels = std::max(1, static_cast<int>(std::lround(c.fontSize * scale_)));
  SDL_FRect dst = ToScreen(c.rect);
  const int wrap = c.wrap && dst.w >= 1.0f ? static_cast<int>(dst.w) : 0;
  const int horizontal = HorizontalOf(c.alignment);
  // An invisible outline counts as none; a visible one is at least one pixel wide, however small
  // the scale.
  const int outline = c.outline && c.outline->color.a > 0.0f
                          ? std::max(1, static_cast<int>(std::lround(c.outline->width * scale_)))
                          : 0;
  Label& label = LabelFor(c, pixels, wrap, horizontal, outline);
  // Set even when the label has no picture, because EndFrame judges by this value.
  label.lastUsed = frame_;
  if (label.texture == nullptr) return;
  if (!ApplyClip(c.clip)) return;

  const float w = static_cast<float>(label.width);
  const float h = static_cast<float>(label.height);
  float x = dst.x;
  if (horizontal == 1) x = dst.x + (dst.w - w) / 2;
  if (horizontal == 2) x = dst.x + dst.w - w;
  const int vertical = VerticalOf(c.alignment);
  float y = dst.y;
  if (vertical == 1) y = dst.y + (dst.h - h) / 2;
  if (vertical == 2) y = dst.y + dst.h - h;
  const SDL_FRect out{x, y, w, h};
  // Rotation is about the pivot of the rect and not of the text picture. With a rect at x 100, 200
  // wide, and a centred text 80 wide, x is 160, and a pivot of 0.5 gives 40, the middle of the
  // text.
  const SDL_FPoint centre{dst.x + dst.w * c.pivot.x - x, dst.y + dst.h * (1.0f - c.pivot.y) - y};
  // The outline's picture is larger than the glyphs' by its width on every side; both are
  // centred on the same point (a wrapped label's picture may be as wide as its wrap width).
  SDL_FRect around = out;
  if (label.outline != nullptr) {
    int ow = 0;
    int oh = 0;
    SDL_QueryTexture(label.outline, nullptr, nullptr, &ow, &oh);
    around = SDL_FRect{x + (w - static_cast<float>(ow)) / 2, y + (h - static_cast<float>(oh)) / 2,
                       static_cast<float>(ow), static_cast<float>(oh)};
  }
  // The same turning point seen from the larger picture's corner: with 2 extra pixels on each
  // side, 40 becomes 42.
  const SDL_FPoint around_centre{centre.x + (out.x - around.x), centre.y + (out.y - around.y)};
  if (c.shadow && c.shadow->color.a > 0.0f) {
    const float dx = c.shadow->offset.x * scale_;
    // The offset's y points up as in the world, so it is negated for the screen.
    const float dy = -c.shadow->offset.y * scale_;
    SDL_FRect moved = label.outline != nullptr ? around : out;
    moved.x += dx;
    moved.y += dy;
    // Shadow, outline and glyphs are painted in this order so that each covers the one before.
    // With an outline the shadow uses the outline's picture, so that it has the full shape of the
    // text.
    CopyTexture(label.outline != nullptr ? label.outline : label.texture, nullptr, moved,
                c.rotation, label.outline != nullptr ? around_centre : centre, c.shadow->color);
  }
  if (label.outline != nullptr) {
    // A label has an outline picture only when c.outline was set, so reading its colour here is
    // valid.
    CopyTexture(label.outline, nullptr, around, c.rotation, around_centre, c.outline->color);
  }
  CopyTexture(label.texture, nullptr, out, c.rotation, centre, c.color);
}

}  // namespace engine::sdl
