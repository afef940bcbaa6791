#pragma once

// Drawable components beyond the UI's images and labels (engine/ui.h): masks, particle
// bursts and the road model. Each draws through the draw list (engine/render.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/resources.h"

namespace engine {

// Shows the descendants of its object only inside a shape (ShowInside), or only outside it
// (ShowOutside: a darkened screen with a hole around one control). The shape fills the
// object's world rect: the rect, the largest circle centred in it, or a sprite's alpha. The
// object's own graphics are not masked; its descendants may be larger than it (the darkened
// screen under a small hole). With masksInput, presses where the mask hides the descendants
// pass them by and reach what lies below (through the hole); a sprite shape tests its rect.
class Mask : public Cloneable<Mask>, public IMask {
 public:
  Mask() = default;
  explicit Mask(MaskShape shape, MaskMode mode = MaskMode::ShowInside) : shape(shape), mode(mode) {}

  MaskShape shape = MaskShape::Circle;
  MaskMode mode = MaskMode::ShowInside;
  std::shared_ptr<const Sprite> sprite;  // for MaskShape::Sprite
  bool masksInput = true;

  std::optional<MaskBeginCommand> BeginMask(const RenderContext& context) const override;
  bool HidesInputAt(Vec2 world) const override;

 private:
  MaskBeginCommand Command() const;
};

// What a burst emits. Distances are canvas pixels, times game seconds (real seconds with
// realTime), angles degrees counter-clockwise from +x.
struct ParticleSettings {
  int count = 20;            // particles per Play()
  float lifetimeMin = 0.6f;  // each particle lives a random time in [min, max]
  float lifetimeMax = 1.0f;
  float speedMin = 200.0f;  // initial speed, random in [min, max]
  float speedMax = 400.0f;
  float direction = 90.0f;  // the middle of the emission cone
  float spread = 360.0f;    // the cone's full width
  float gravity = -800.0f;  // added to the vertical speed per second (negative = falls)
  float sizeStart = 24.0f;  // side of the square particle, over its life
  float sizeEnd = 8.0f;
  Color colorStart = Color::White();  // colour and alpha over its life
  Color colorEnd{1, 1, 1, 0};
  float spin = 0.0f;                     // degrees per second
  std::shared_ptr<const Sprite> sprite;  // nullptr = flat squares
  bool playOnEnable = false;
  bool realTime = false;
};

// A burst of simple particles from the object's world position: Play() emits settings.count
// particles; each flies in world space (it does not follow the object), slows under gravity,
// and fades from colorStart to colorEnd until its lifetime ends. Particles advance in the
// component's Update. The random draws come from the burst's own generator (seeded from the
// engine's), so scripted engine draws (Random::Script) are never taken by particles.
class ParticleBurst : public Cloneable<ParticleBurst>, public IRenderable {
 public:
  struct Particle {
    Vec2 position;
    Vec2 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float rotation = 0.0f;
  };

  ParticleBurst() = default;
  explicit ParticleBurst(ParticleSettings s) : settings(std::move(s)) {}
  // A copy (a cloned template) has the settings and no particles.
  ParticleBurst(const ParticleBurst& other)
      : Cloneable<ParticleBurst>(other), settings(other.settings) {}

  ParticleSettings settings;

  // Emits settings.count particles (or `count`).
  void Play() { Emit(settings.count); }
  void Emit(int count);
  // Removes every particle.
  void Clear() { particles_.clear(); }
  bool alive() const { return !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }

  void Render(RenderContext& context) const override;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  float Draw(float lo, float hi);

  std::vector<Particle> particles_;
  std::optional<std::mt19937> gen_;
};

// The car on the road: a road model ("CarModel/N", engine/resources.h) drawn at the model's
// size times the object's world scale, placed by the object's position and pivot (the
// object's own size is not used), tinted by `color`.
class ModelRenderer : public Cloneable<ModelRenderer>, public IRenderable, public IColored {
 public:
  ModelRenderer() = default;
  explicit ModelRenderer(std::shared_ptr<const Model> model) : model_(std::move(model)) {}

  const std::shared_ptr<const Model>& model() const { return model_; }
  void SetModel(std::shared_ptr<const Model> model) { model_ = std::move(model); }
  Color color() const override { return color_; }
  void SetColor(Color c) override { color_ = c; }
  // The world rect the model covers now.
  Rect WorldRect() const;

  void Render(RenderContext& context) const override;

 private:
  std::shared_ptr<const Model> model_;
  Color color_ = Color::White();
};

}  // namespace engine
