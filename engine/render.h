#pragma once

// Drawing: a backend interface and the walk of the scene tree in drawing order.
//
// RenderTree visits the roots in order and, for each object active in the hierarchy, first the
// object's own drawable components (in component order), then its children in sibling order,
// so later siblings and children are drawn on top. A component draws by implementing
// IRenderable and handing commands to the backend; disabled components draw nothing.
// A component implementing IAlphaGroup multiplies the alpha of everything drawn at and below
// its object (a panel fading out). An object with clipChildren() clips its descendants to its
// rect (a scroll list's viewport); nested clips intersect.
//
// The SDL backend draws for real; HeadlessRenderer draws nothing and counts (or records) the
// commands, for tests and servers.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/resources.h"

namespace engine {

class Engine;
class GameObject;

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// One picture, or a flat rectangle, to draw.
struct ImageCommand {
  const GameObject* object = nullptr;
  std::shared_ptr<const Sprite> sprite;  // nullptr = a flat rectangle of `color`
  Rect rect;                             // world rect (canvas pixels, y up)
  float rotation = 0.0f;                 // world z degrees about the rect's pivot point
  Vec2 pivot{0.5f, 0.5f};
  Color color = Color::White();  // includes the alpha of the enclosing groups
  float fillAmount = 1.0f;       // the part shown, from the left edge
  bool preserveAspect = false;   // fit the picture inside the rect keeping its proportions
  std::optional<Rect> clip;      // world rect to clip to
};

struct TextCommand {
  const GameObject* object = nullptr;
  std::string text;  // UTF-8; "\n" breaks lines
  Rect rect;
  float rotation = 0.0f;
  Vec2 pivot{0.5f, 0.5f};
  int fontSize = 32;  // canvas pixels
  Color color = Color::Black();
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool bold = false;
  bool wrap = true;  // break long lines at the rect's width
  std::optional<Rect> clip;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void BeginFrame() {}
  virtual void DrawImage(const ImageCommand& command) = 0;
  virtual void DrawText(const TextCommand& command) = 0;
  virtual void EndFrame() {}
};

// What a drawable component is told when its turn comes.
struct RenderContext {
  RenderBackend& backend;
  float alpha = 1.0f;        // the product of the enclosing groups' alpha
  std::optional<Rect> clip;  // the enclosing clip, if any
};

class IRenderable {
 public:
  virtual ~IRenderable() = default;
  virtual void Render(RenderContext& context) const = 0;
};

class IAlphaGroup {
 public:
  virtual ~IAlphaGroup() = default;
  virtual float groupAlpha() const = 0;
};

// A graphic whose opacity can change (tweens fade it): images, text labels, groups.
class IFadable {
 public:
  virtual ~IFadable() = default;
  virtual float alpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

// A graphic with a colour (tweens colour it); its alpha is the colour's alpha.
class IColored : public IFadable {
 public:
  virtual Color color() const = 0;
  virtual void SetColor(Color color) = 0;
  float alpha() const override { return color().a; }
  void SetAlpha(float alpha) override {
    Color c = color();
    c.a = alpha;
    SetColor(c);
  }
};

// Draws the whole scene of `engine`: BeginFrame, every object in drawing order, EndFrame.
void RenderTree(const Engine& engine, RenderBackend& backend);
// Draws one subtree (no BeginFrame / EndFrame); the object's ancestors' groups and clips apply.
void RenderObject(const GameObject& object, RenderBackend& backend);

// Draws nothing; counts the commands of the last frame and, when asked, keeps them.
class HeadlessRenderer : public RenderBackend {
 public:
  explicit HeadlessRenderer(bool record = false) : record_(record) {}

  void BeginFrame() override;
  void DrawImage(const ImageCommand& command) override;
  void DrawText(const TextCommand& command) override;
  void EndFrame() override { ++frames_; }

  int frames() const { return frames_; }
  // Draw calls since the last BeginFrame.
  int drawCalls() const { return image_count_ + text_count_; }
  int imageCount() const { return image_count_; }
  int textCount() const { return text_count_; }
  // When recording: the commands of the current frame, and the names of the objects drawn, in
  // drawing order.
  const std::vector<ImageCommand>& images() const { return images_; }
  const std::vector<TextCommand>& texts() const { return texts_; }
  const std::vector<std::string>& order() const { return order_; }

 private:
  bool record_;
  int frames_ = 0;
  int image_count_ = 0;
  int text_count_ = 0;
  std::vector<ImageCommand> images_;
  std::vector<TextCommand> texts_;
  std::vector<std::string> order_;
};

}  // namespace engine
