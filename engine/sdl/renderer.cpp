#include "engine/sdl/renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace engine::sdl {

namespace {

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
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height, 32, p.width * 4,
        SDL_PIXELFORMAT_RGBA32);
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
  SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
  if (one != nullptr) {
    SDL_FillRect(one, nullptr, SDL_MapRGBA(one->format, 255, 255, 255, 255));
    white_ = SDL_CreateTextureFromSurface(renderer_, one);
    SDL_FreeSurface(one);
  }
  if (white_ != nullptr) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
  for (auto& [k, t] : textures_) {
    if (t != nullptr) SDL_DestroyTexture(t);
  }
  for (auto& [k, l] : labels_) {
    if (l.texture != nullptr) SDL_DestroyTexture(l.texture);
  }
  if (white_ != nullptr) SDL_DestroyTexture(white_);
}

void Renderer::Report(const std::string& message) {
  if (!reported_.insert(message).second) return;
  if (log_) {
    log_(message);
  } else {
    std::cerr << message << "\n";
  }
}

void Renderer::BeginFrame() {
  ++frame_;
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    w = static_cast<int>(kCanvasWidth);
    h = static_cast<int>(kCanvasHeight);
  }
  scale_ = std::min(static_cast<float>(w) / kCanvasWidth, static_cast<float>(h) / kCanvasHeight);
  const float vw = kCanvasWidth * scale_;
  const float vh = kCanvasHeight * scale_;
  viewport_ = SDL_FRect{(static_cast<float>(w) - vw) / 2, (static_cast<float>(h) - vh) / 2, vw, vh};
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawColor(renderer_, 24, 28, 40, 255);
  SDL_RenderFillRectF(renderer_, &viewport_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::EndFrame() {
  ResetClip();
  for (auto it = labels_.begin(); it != labels_.end();) {
    if (frame_ - it->second.lastUsed > kLabelKeepFrames) {
      if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = sprite_owners_.begin(); it != sprite_owners_.end();) {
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
  const float top = kCanvasHeight / 2 - world.yMax();
  return SDL_FRect{viewport_.x + left * scale_, viewport_.y + top * scale_, world.width * scale_,
                   world.height * scale_};
}

bool Renderer::ApplyClip(const std::optional<Rect>& clip) {
  const SDL_FRect area = clip ? ToScreen(*clip) : viewport_;
  float x0 = std::max(area.x, viewport_.x);
  float y0 = std::max(area.y, viewport_.y);
  float x1 = std::min(area.x + area.w, viewport_.x + viewport_.w);
  float y1 = std::min(area.y + area.h, viewport_.y + viewport_.h);
  if (x1 <= x0 || y1 <= y0) return false;
  SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
             static_cast<int>(std::ceil(x1) - std::floor(x0)),
             static_cast<int>(std::ceil(y1) - std::floor(y0))};
  SDL_RenderSetClipRect(renderer_, &r);
  return true;
}

void Renderer::ResetClip() {
  SDL_RenderSetClipRect(renderer_, nullptr);
}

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
    if (o == sprite_owners_.end() || !o->second.expired()) return it->second;
    // A sprite freed this frame whose address was taken by a new one: not the same picture.
    if (it->second != nullptr) SDL_DestroyTexture(it->second);
    textures_.erase(it);
  }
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
  textures_[key] = texture;
  return texture;
}

void Renderer::DrawImage(const ImageCommand& c) {
  Color color = c.color;
  SDL_Texture* texture = nullptr;
  if (c.sprite) {
    color.r *= c.sprite->color.r;
    color.g *= c.sprite->color.g;
    color.b *= c.sprite->color.b;
    color.a *= c.sprite->color.a;
    texture = TextureOf(c.sprite);
  }
  if (color.a <= 0.0f || c.fillAmount <= 0.0f) return;
  if (texture == nullptr) texture = white_;
  if (texture == nullptr) return;
  if (!ApplyClip(c.clip)) return;

  int tw = 1;
  int th = 1;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  SDL_FRect dst = ToScreen(c.rect);
  if (c.preserveAspect && texture != white_ && tw > 0 && th > 0 && dst.w > 0 && dst.h > 0) {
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
    src.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(tw) * fill)));
    dst.w *= fill;
  }
  SDL_SetTextureColorMod(texture, Channel(color.r), Channel(color.g), Channel(color.b));
  SDL_SetTextureAlphaMod(texture, Channel(color.a));
  SDL_RenderCopyExF(renderer_, texture, &src, &dst, -c.rotation, &centre, SDL_FLIP_NONE);
}

void Renderer::DrawText(const TextCommand& c) {
  if (c.text.empty() || c.color.a <= 0.0f) return;
  const int pixels = std::max(1, static_cast<int>(std::lround(c.fontSize * scale_)));
  SDL_FRect dst = ToScreen(c.rect);
  const int wrap = c.wrap && dst.w >= 1.0f ? static_cast<int>(dst.w) : 0;
  const int horizontal = HorizontalOf(c.alignment);
  LabelKey key{c.text, pixels, c.bold, wrap, horizontal};
  auto it = labels_.find(key);
  if (it == labels_.end()) {
    Label label;
    TTF_Font* font = fonts_.For(c.text, pixels, c.bold);
    if (font == nullptr) {
      Report(std::string("cannot open a font: ") + TTF_GetError());
    } else {
      TTF_SetFontWrappedAlign(font, horizontal == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                    : horizontal == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                      : TTF_WRAPPED_ALIGN_CENTER);
      SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, c.text.c_str(),
                                                      SDL_Color{255, 255, 255, 255},
                                                      static_cast<Uint32>(wrap));
      ++label_renders_;
      if (s != nullptr) {
        label.texture = SDL_CreateTextureFromSurface(renderer_, s);
        label.width = s->w;
        label.height = s->h;
        SDL_FreeSurface(s);
        if (label.texture != nullptr) SDL_SetTextureBlendMode(label.texture, SDL_BLENDMODE_BLEND);
      }
    }
    it = labels_.emplace(key, label).first;
  }
  Label& label = it->second;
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
  const SDL_FPoint centre{dst.x + dst.w * c.pivot.x - x, dst.y + dst.h * (1.0f - c.pivot.y) - y};
  SDL_SetTextureColorMod(label.texture, Channel(c.color.r), Channel(c.color.g),
                         Channel(c.color.b));
  SDL_SetTextureAlphaMod(label.texture, Channel(c.color.a));
  SDL_RenderCopyExF(renderer_, label.texture, nullptr, &out, -c.rotation, &centre, SDL_FLIP_NONE);
}

}  // namespace engine::sdl
