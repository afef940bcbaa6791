/*
 * Turns component state into draw commands for masks, particle bursts and models. Both Render
 * methods multiply the colour's alpha by the context's, pass on its clip and add nothing to the
 * list for what would be invisible. One mask command serves both drawing and the input test, so
 * the two agree on shape and rect. Particles move in Update and are only read in Render.
 */
#include "engine/drawables.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/object.h"

namespace engine {

// ---- Mask ----

MaskBeginCommand Mask::Command() const {
  MaskBeginCommand m;
  m.object = &gameObject();
  m.shape = shape;
  m.mode = mode;
  m.rect = gameObject().WorldRect();
  m.sprite = sprite;
  return m;
}

std::optional<MaskBeginCommand> Mask::BeginMask(const RenderContext& context) const {
  MaskBeginCommand m = Command();
  // The clip is known only while drawing, so Command leaves it out and the input test works
  // without it.
  m.clip = context.clip;
  return m;
}

bool Mask::HidesInputAt(Vec2 world) const {
  return masksInput && !Command().Shows(world);
}

// ---- ParticleBurst ----

float ParticleBurst::Draw(float lo, float hi) {
  // Seeded on the first draw rather than in the constructor, where engine() would throw.
  if (!gen_) gen_.emplace(static_cast<std::uint32_t>(engine().random().NextU64()));
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(*gen_);
}

void ParticleBurst::Emit(int count) {
  const Vec3 p = gameObject().position();
  constexpr float kDegrees = 3.14159265358979f / 180.0f;
  for (int i = 0; i < count; ++i) {
    // Direction 90 with spread 60 gives angles from 60 to 120.
    const float half = settings.spread / 2;
    const float angle = (settings.direction + Draw(-half, half)) * kDegrees;
    const float speed = Draw(settings.speedMin, settings.speedMax);
    Particle q;
    q.position = {p.x, p.y};
    q.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // The lower bound keeps the division by lifetime in Render away from zero.
    q.lifetime = std::max(Draw(settings.lifetimeMin, settings.lifetimeMax), 1e-3f);
    particles_.push_back(q);
  }
}

void ParticleBurst::OnEnable() {
  if (settings.playOnEnable) Play();
}

void ParticleBurst::Update() {
  if (particles_.empty()) return;
  const float dt =
      static_cast<float>(settings.realTime ? engine().unscaledDeltaTime() : engine().deltaTime());
  for (Particle& q : particles_) {
    q.age += dt;
    q.velocity.y += settings.gravity * dt;
    // Uses the speed already changed by gravity: 400 with gravity -800 and dt 0.1 becomes 320, a
    // rise of 32.
    q.position = q.position + q.velocity * dt;
    q.rotation += settings.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& q) { return q.age >= q.lifetime; });
}

void ParticleBurst::Render(RenderContext& context) const {
  for (const Particle& q : particles_) {
    const float t = std::clamp(q.age / q.lifetime, 0.0f, 1.0f);
    ImageCommand c;
    c.object = &gameObject();
    c.sprite = settings.sprite;
    // A quarter through its life, a particle going from 24 to 8 has side 20.
    const float size = settings.sizeStart + (settings.sizeEnd - settings.sizeStart) * t;
    c.rect = Rect::FromCenter(q.position, {size, size});
    c.rotation = q.rotation;
    c.color = Color::Lerp(settings.colorStart, settings.colorEnd, t);
    c.color.a *= context.alpha;
    c.clip = context.clip;
    if (c.color.a <= 0.0f || size <= 0.0f) continue;
    context.list.Add(std::move(c));
  }
}

// ---- ModelRenderer ----

Rect ModelRenderer::WorldRect() const {
  const GameObject& o = gameObject();
  if (!model_) return Rect{o.position().x, o.position().y, 0, 0};
  const Vec3 s = o.lossyScale();
  // A negative scale mirrors the object but must not give a negative size, which Render would
  // skip.
  const Vec2 size{model_->size.x * std::fabs(s.x), model_->size.y * std::fabs(s.y)};
  const Vec3 p = o.position();
  const Vec2 pivot = o.pivot();
  return Rect{p.x - size.x * pivot.x, p.y - size.y * pivot.y, size.x, size.y};
}

void ModelRenderer::Render(RenderContext& context) const {
  if (!model_) return;
  const GameObject& o = gameObject();
  ImageCommand c;
  c.object = &o;
  c.sprite = model_->sprite;
  c.rect = WorldRect();
  c.rotation = o.rotation();
  c.pivot = o.pivot();
  c.color = color_;
  c.color.a *= context.alpha;
  c.clip = context.clip;
  if (c.color.a <= 0.0f || c.rect.width <= 0.0f || c.rect.height <= 0.0f) return;
  context.list.Add(std::move(c));
}

}  // namespace engine
