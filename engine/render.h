#pragma once

// Drawing: the per-frame draw list, the walk of the scene tree that fills it, and the backend
// that consumes it.
//
// BuildDrawList walks the roots in order and, for each object active in the hierarchy, adds
// first the commands of the object's own drawable components (in component order), then
// those of its children in sibling order, so later siblings and children are drawn on top.
// A component draws by implementing IRenderable and adding commands to the list; disabled
// components draw nothing. A component implementing IAlphaGroup multiplies the alpha of
// everything drawn at and below its object (a panel fading out). An object with
// clipChildren() clips its descendants to its rect (a scroll list's viewport); nested clips
// intersect and every command carries the clip that applies to it. A component implementing
// IMask wraps the commands of the object's descendants in MaskBegin ... MaskEnd: they show
// only inside its shape, or only outside it (masks nest: what shows must pass every
// enclosing mask).
//
// After the walk the backend draws the list in order (RenderTree does both). The SDL backend
// draws it for real; HeadlessRenderer keeps the last list (and counts), for tests and
// servers, so a test compares what was drawn.

#include <memory>
#include <optional>
#include <string>
#include <variant>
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

// A picture drawn in nine parts: `border` (canvas pixels, at the drawn size) keeps the
// corners unstretched, the edges stretch along their side and the centre both ways. Borders
// wider than the rect shrink in proportion so that opposite ones meet.
struct NineSliceCommand {
  const GameObject* object = nullptr;
  std::shared_ptr<const Sprite> sprite;  // nullptr = a flat rectangle of `color`
  Rect rect;
  float rotation = 0.0f;
  Vec2 pivot{0.5f, 0.5f};
  Color color = Color::White();
  Borders border;
  bool fillCenter = true;  // false = a frame with an empty middle
  std::optional<Rect> clip;
};

// A line drawn around every glyph, `width` canvas pixels wide.
struct TextOutline {
  Color color = Color::Black();
  float width = 2.0f;
  constexpr bool operator==(const TextOutline&) const = default;
};

// A copy of the text drawn below it, moved by `offset` canvas pixels (y up).
struct TextShadow {
  Color color{0, 0, 0, 0.5f};
  Vec2 offset{2.0f, -2.0f};
  constexpr bool operator==(const TextShadow&) const = default;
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
  // Drawn first the shadow, then the outline, then the glyphs; their alphas include the
  // groups' alpha like the text colour's.
  std::optional<TextShadow> shadow;
  std::optional<TextOutline> outline;
  std::optional<Rect> clip;
};

enum class MaskShape {
  Rect,    // the rect itself
  Circle,  // the largest circle centred in the rect
  Sprite,  // the sprite's alpha stretched over the rect (opaque = inside)
};

enum class MaskMode {
  ShowInside,   // what follows shows only inside the shape (a round portrait)
  ShowOutside,  // what follows shows only outside the shape (a darkened screen with a hole)
};

// Starts masking the commands up to the matching MaskEndCommand.
struct MaskBeginCommand {
  const GameObject* object = nullptr;
  MaskShape shape = MaskShape::Rect;
  MaskMode mode = MaskMode::ShowInside;
  Rect rect;                             // world rect of the shape
  std::shared_ptr<const Sprite> sprite;  // for MaskShape::Sprite
  std::optional<Rect> clip;              // the clip around the mask's object (informative)

  // Whether a world point lies inside the shape (a sprite shape tests its rect: the pixels
  // are the backend's). The mode is not applied here.
  bool InShape(Vec2 p) const;
  // Whether the mask lets a world point of what it masks show.
  bool Shows(Vec2 p) const { return InShape(p) == (mode == MaskMode::ShowInside); }
};

struct MaskEndCommand {
  const GameObject* object = nullptr;
};

using DrawCommand =
    std::variant<ImageCommand, NineSliceCommand, TextCommand, MaskBeginCommand, MaskEndCommand>;

// The commands of one frame, in drawing order.
class DrawList {
 public:
  void Clear() { commands_.clear(); }
  void Add(DrawCommand command) { commands_.push_back(std::move(command)); }

  const std::vector<DrawCommand>& commands() const { return commands_; }
  std::size_t size() const { return commands_.size(); }
  bool empty() const { return commands_.empty(); }
  // The commands of one kind, in order.
  template <class T>
  std::vector<const T*> Of() const {
    std::vector<const T*> out;
    for (const auto& c : commands_) {
      if (const T* t = std::get_if<T>(&c)) out.push_back(t);
    }
    return out;
  }
  // One line per command naming its kind and object, for tests to compare:
  // "image Back", "nine-slice Panel", "text Label \"Hi\"", "mask-begin Hole circle outside",
  // "mask-end Hole".
  std::vector<std::string> Describe() const;

 private:
  std::vector<DrawCommand> commands_;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Draws one frame: the list's commands in order, each with its own clip, masked by the
  // masks open around it.
  virtual void Draw(const DrawList& list) = 0;

  // The list RenderTree(engine, backend) fills for this backend, kept between frames so that
  // its storage is reused.
  DrawList& frameList() { return frame_list_; }

 private:
  DrawList frame_list_;
};

// What a drawable component is told when its turn comes.
struct RenderContext {
  DrawList& list;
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

// Masks the descendants of its object (see the walk above).
class IMask {
 public:
  virtual ~IMask() = default;
  // The mask to open around the descendants; nothing = no masking now.
  virtual std::optional<MaskBeginCommand> BeginMask(const RenderContext& context) const = 0;
  // Whether pointer hits on the descendants at a world point are dropped (the mask hides
  // them there), so presses through a hole reach what lies below.
  virtual bool HidesInputAt(Vec2 world) const = 0;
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

// Fills `list` (cleared first) with the whole scene of `engine`, in drawing order.
void BuildDrawList(const Engine& engine, DrawList& list);
// Adds the commands of one subtree; the object's ancestors' groups, clips and masks apply
// (the masks are opened before and closed after it).
void AddToDrawList(const GameObject& object, DrawList& list);

// Builds the scene's list in `scratch` (the backend's frameList() when not given) and hands it
// to the backend.
void RenderTree(const Engine& engine, RenderBackend& backend, DrawList& scratch);
void RenderTree(const Engine& engine, RenderBackend& backend);
// Draws one subtree (see AddToDrawList).
void RenderObject(const GameObject& object, RenderBackend& backend);

// Draws nothing; counts the commands of the last frame and, when asked, keeps its list.
class HeadlessRenderer : public RenderBackend {
 public:
  explicit HeadlessRenderer(bool record = false) : record_(record) {}

  void Draw(const DrawList& list) override;

  // Frames drawn.
  int frames() const { return frames_; }
  // Pictures and texts of the last frame (each nine-slice counts as one picture).
  int drawCalls() const { return image_count_ + text_count_; }
  int imageCount() const { return image_count_; }
  int textCount() const { return text_count_; }
  // When recording: the last frame's list, its images (plain ones) and texts, and the names
  // of the objects of its pictures and texts, in drawing order.
  const DrawList& list() const { return list_; }
  std::vector<ImageCommand> images() const;
  std::vector<TextCommand> texts() const;
  std::vector<std::string> order() const;

 private:
  bool record_;
  int frames_ = 0;
  int image_count_ = 0;
  int text_count_ = 0;
  DrawList list_;
};

}  // namespace engine
