#pragma once

// The single-line text input field.
//
// A press on the field focuses it (one field per engine has the focus); a press anywhere
// else, Enter, or Escape ends the editing, and onEndEdit gets the text. While focused, the
// window's typed text and keys reach it through TypeText / PressKey (the SDL backend calls
// them; tests may too).
//
// What the field accepts depends on its content type, and it holds at most characterLimit
// characters (0 = no limit; characters, not bytes, so Chinese text counts one per
// character). Text set by the code goes through the same rules. Control characters and bytes
// that are not UTF-8 are dropped.

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace engine {

class Engine;

class InputField : public Cloneable<InputField, Selectable> {
 public:
  enum class ContentType {
    Standard,       // any printable text
    IntegerNumber,  // digits with an optional leading "-"
    DecimalNumber,  // digits, one ".", an optional leading "-"
    Alphanumeric,   // ASCII letters and digits
    EmailAddress,   // ASCII letters, digits and !#$%&'*+-/=?^_`{|}~.@
    Password,       // any printable text, shown as "*"
  };

  EventList<const std::string&> onValueChanged;
  EventList<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Applies the content type and the limit; notifies onValueChanged when the text changed.
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);

  int characterLimit() const { return limit_; }
  // Negative counts as 0; the text is cut to the new limit.
  void SetCharacterLimit(int limit);
  ContentType contentType() const { return type_; }
  void SetContentType(ContentType type);

  // The label that shows the text, and the object shown while the text is empty.
  WeakRef<Text> textComponent;
  WeakRef<GameObject> placeholder;

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  // Ends the editing (onEndEdit) if focused.
  void DeactivateInputField();

  // Typed text while focused: appended as far as the rules allow.
  void Append(std::string_view utf8);
  void Backspace();

  bool Handles(PointerKind kind) const override {
    return kind == PointerKind::Down || kind == PointerKind::Click;
  }
  void OnPointerDown(PointerEvent&) override;

 protected:
  void Awake() override { UpdateVisuals(); }
  void Update() override;
  void OnDisable() override { DeactivateInputField(); }

 private:
  std::string Filter(std::string_view text) const;
  void Set(std::string text, bool notify);
  void UpdateVisuals();

  std::string text_;
  int limit_ = 0;
  ContentType type_ = ContentType::Standard;
  bool focused_ = false;
  long long focus_frame_ = -1;
};

enum class EditKey { Backspace, Enter, Escape };

// Sends typed text or a key to the focused input field of the engine, if any; returns whether
// one took it.
bool TypeText(Engine& engine, std::string_view utf8);
bool PressKey(Engine& engine, EditKey key);
// The focused input field, or nullptr.
InputField* FocusedInputField(Engine& engine);

}  // namespace engine
