#pragma once

// UI controls: images, text labels, canvas groups, buttons, sliders and toggles.
// Grid layouts and scroll lists are in engine/ui_layout.h, the input field in
// engine/ui_input.h.
//
// Every control lives on a scene object and uses the object's rect (size, pivot, world
// position; see engine/object.h) as its area. Pointer events reach the controls through the
// engine's routing (engine/input.h): an Image is a pointer target by default (so a panel's
// background stops clicks from reaching what lies below it) but takes no events itself, so a
// press on a button's image or label goes to the button.
//
// A CanvasGroup on an object or an ancestor fades, disables or lets clicks pass through
// everything below it.
//
// Listener lists (onClick, onValueChanged...) belong to the running object: a cloned control
// starts with none. A listener that throws is reported through Engine::Log and the others
// still run.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/weak.h"

namespace engine {

class Engine;

// A list of listeners called in the order they were added.
template <class... Args>
class EventList {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = std::uint64_t;

  EventList() = default;
  // Listeners are not copied: they belong to the object they were added to.
  EventList(const EventList&) {}
  EventList& operator=(const EventList&) { return *this; }

  Id AddListener(Listener listener) {
    const Id id = next_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
  }
  // Unknown ids are ignored.
  void RemoveListener(Id id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // Calls the listeners present when the call starts (skipping those removed meanwhile);
  // each exception is handed to `report` and the next listener still runs.
  void Invoke(const std::function<void(std::string_view)>& report, Args... args) const {
    const auto snapshot = listeners_;
    for (const auto& [id, fn] : snapshot) {
      const bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                     [id = id](const auto& l) { return l.first == id; });
      if (!still || !fn) continue;
      try {
        fn(args...);
      } catch (const std::exception& e) {
        if (report) report(std::string("listener failed: ") + e.what());
      } catch (...) {
        if (report) report("listener failed");
      }
    }
  }

 private:
  std::vector<std::pair<Id, Listener>> listeners_;
  Id next_ = 1;
};

enum class ImageType {
  Simple,  // the picture stretched over the rect
  Sliced,  // nine-slice: the sprite's borders keep their size (times the world scale)
};

// A picture (or a flat rectangle) filling the object's rect.
class Image : public Cloneable<Image>, public IRenderable, public IColored, public IPointerHandler {
 public:
  Image() = default;
  explicit Image(std::shared_ptr<const Sprite> sprite, Color color = Color::White())
      : sprite_(std::move(sprite)), color_(color) {}

  const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }
  Color color() const override { return color_; }
  void SetColor(Color c) override { color_ = c; }

  // The sprite's own size (zero without a sprite); SetNativeSize gives it to the object.
  Vec2 naturalSize() const { return sprite_ ? sprite_->size : Vec2{}; }
  void SetNativeSize();

  // The part shown from the left edge, 0..1 (a progress bar).
  float fillAmount() const { return fill_amount_; }
  void SetFillAmount(float f);
  bool preserveAspect = false;
  // Sliced draws a nine-slice picture (a panel, a button) when the sprite has borders;
  // fillCenter false leaves its middle empty. Fill amount and aspect do not apply then.
  ImageType type = ImageType::Simple;
  bool fillCenter = true;
  // Whether the image stops pointer presses (true by default).
  bool raycastTarget = true;

  void Render(RenderContext& context) const override;
  bool RaycastTarget() const override;
  bool Handles(PointerKind) const override { return false; }

 private:
  std::shared_ptr<const Sprite> sprite_;
  Color color_ = Color::White();
  float fill_amount_ = 1.0f;
};

// A text label drawn in the object's rect.
class Text : public Cloneable<Text>, public IRenderable, public IColored, public IPointerHandler {
 public:
  Text() = default;
  explicit Text(std::string text, int fontSize = 32, Color color = Color::Black())
      : text_(std::move(text)), font_size_(fontSize), color_(color) {}

  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int fontSize() const { return font_size_; }
  // At least 1.
  void SetFontSize(int size) { font_size_ = size < 1 ? 1 : size; }
  Color color() const override { return color_; }
  void SetColor(Color c) override { color_ = c; }

  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool bold = false;
  bool wrap = true;
  // Effects drawn with the glyphs; their widths and offsets scale with the object.
  std::optional<TextOutline> outline;
  std::optional<TextShadow> shadow;
  // Labels let presses through by default.
  bool raycastTarget = false;

  void Render(RenderContext& context) const override;
  bool RaycastTarget() const override { return raycastTarget; }
  bool Handles(PointerKind) const override { return false; }

 private:
  std::string text_;
  int font_size_ = 32;
  Color color_ = Color::Black();
};

// Fades, disables or lets presses through the object and everything below it.
class CanvasGroup : public Cloneable<CanvasGroup>, public IAlphaGroup, public IFadable {
 public:
  float alpha() const override { return alpha_; }
  void SetAlpha(float a) override { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
  float groupAlpha() const override { return alpha_; }

  // Controls below take no input when false.
  bool interactable = true;
  // Nothing below is a pointer target when false (presses reach what lies underneath).
  bool blocksRaycasts = true;
  // Groups further up are not consulted.
  bool ignoreParentGroups = false;

 private:
  float alpha_ = 1.0f;
};

// The common part of the controls that take input.
class Selectable : public Component, public IPointerHandler {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // Interactable itself, active and enabled, and not under a non-interactable group.
  bool IsInteractable() const;

  bool RaycastTarget() const override;

 protected:
  Selectable() = default;
  Selectable(const Selectable& other) : Component(other), interactable_(other.interactable_) {}
  // Reports a failed listener.
  std::function<void(std::string_view)> Reporter() const;

 private:
  bool interactable_ = true;
};

// A clickable control. A click counts when the pointer is pressed and released on it; a
// press that was dragged further than clickSlop pixels is not a click (it was a scroll).
class Button : public Cloneable<Button, Selectable> {
 public:
  EventList<> onClick;
  float clickSlop = 20.0f;

  // True between a press on the button and the release.
  bool pressed() const { return pressed_; }

  bool Handles(PointerKind kind) const override {
    return kind == PointerKind::Down || kind == PointerKind::Up || kind == PointerKind::Click;
  }
  void OnPointerDown(PointerEvent& e) override;
  void OnPointerUp(PointerEvent& e) override;
  void OnPointerClick(PointerEvent& e) override;

 protected:
  void OnDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

// A value in a range, set by pressing or dragging along the object's width (left = min).
class Slider : public Cloneable<Slider, Selectable> {
 public:
  EventList<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // Sets the range (swapped when given backwards) and clamps the value into it.
  void SetRange(float minValue, float maxValue);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool on);

  float value() const { return value_; }
  // Clamps (and rounds with wholeNumbers); notifies when the value changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0..1 across the range.
  float normalizedValue() const;
  void SetNormalizedValue(float n);

  // Shown parts: an image whose fill follows the value, and a handle moved along the width.
  WeakRef<Image> fillImage;
  WeakRef<GameObject> handle;

  bool Handles(PointerKind kind) const override {
    return kind == PointerKind::Down || kind == PointerKind::BeginDrag ||
           kind == PointerKind::Drag || kind == PointerKind::EndDrag;
  }
  void OnPointerDown(PointerEvent& e) override { SetFromPointer(e); }
  void OnDrag(PointerEvent& e) override { SetFromPointer(e); }

 protected:
  void Awake() override { UpdateVisuals(); }

 private:
  void Set(float v, bool notify);
  void SetFromPointer(const PointerEvent& e);
  void UpdateVisuals();

  float min_ = 0.0f;
  float max_ = 1.0f;
  float value_ = 0.0f;
  bool whole_ = false;
};

// An on/off switch flipped by a click.
class Toggle : public Cloneable<Toggle, Selectable> {
 public:
  EventList<bool> onValueChanged;

  bool isOn() const { return is_on_; }
  // Notifies when the state changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  // Active exactly while the toggle is on (a check mark).
  WeakRef<GameObject> graphic;

  bool Handles(PointerKind kind) const override {
    return kind == PointerKind::Down || kind == PointerKind::Click;
  }
  void OnPointerClick(PointerEvent& e) override;

 protected:
  void Awake() override { UpdateVisuals(); }

 private:
  void Set(bool on, bool notify);
  void UpdateVisuals();

  bool is_on_ = false;
};

}  // namespace engine
