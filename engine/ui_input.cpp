/*
 * Holds and edits the text of an input field and decides which field gets typed text and keys.
 * Outside text runs through Filter, and each change ends in Set, which stores it, redraws the
 * label and placeholder, then notifies. Focus is recorded twice, as the field's own focused_ flag
 * and as the engine's InputFocus service; ActivateInputField and DeactivateInputField change both
 * together. TypeText and PressKey look the field up through that service.
 */
#include "engine/ui_input.h"

#include <cstdint>
#include <optional>

#include "engine/engine.h"
#include "engine/object.h"

namespace engine {

namespace {

// The engine's record of the focused field.
struct InputFocus {
  // Weak, so a field that has been freed reads as null here.
  WeakRef<InputField> field;
};

// Splits off the first UTF-8 character; nullopt for a malformed one (one byte is consumed).
std::optional<std::string_view> NextChar(std::string_view& s) {
  // The view must not be empty. The lead byte gives the length n and the top bits of cp, and each
  // later byte adds six bits: C3 A9 starts with cp = 3 and ends as 0xE9.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b0 < 0x80) {
    n = 1;
    cp = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    s.remove_prefix(1);
    return std::nullopt;
  }
  if (s.size() < n) {
    s.remove_prefix(1);
    return std::nullopt;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte goes, so the byte that broke the sequence is tried again: C3 41 still
      // yields "A".
      s.remove_prefix(1);
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms are refused so that a character has one spelling: C0 AF would otherwise decode
  // to 0x2F, a plain "/".
  const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    s.remove_prefix(1);
    return std::nullopt;
  }
  std::string_view ch = s.substr(0, n);
  s.remove_prefix(n);
  return ch;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string InputField::Filter(std::string_view in) const {
  std::string out;
  int count = 0;
  bool has_dot = false;
  while (!in.empty()) {
    auto ch = NextChar(in);
    if (!ch) continue;
    // Only accepted characters count towards the limit: "1a23" in an integer field with limit 3
    // gives "123".
    if (limit_ > 0 && count >= limit_) break;
    const std::string_view c = *ch;
    const bool ascii = c.size() == 1;
    const char a = c[0];
    if (ascii && (static_cast<unsigned char>(a) < 0x20 || a == 0x7f)) continue;  // control
    bool ok = true;
    switch (type_) {
      case ContentType::Standard:
      case ContentType::Password:
        break;
      case ContentType::IntegerNumber:
        // The sign is judged by the output so far, not the input position, so "a-5" gives "-5".
        ok = ascii && (IsDigit(a) || (a == '-' && out.empty()));
        break;
      case ContentType::DecimalNumber:
        // Later dots are dropped, so "1.2.3" becomes "1.23". A lone "-" or "." passes, so the text
        // need not parse as a number.
        ok = ascii && (IsDigit(a) || (a == '-' && out.empty()) || (a == '.' && !has_dot));
        if (ok && a == '.') has_dot = true;
        break;
      case ContentType::Alphanumeric:
        ok = ascii && IsAlnum(a);
        break;
      case ContentType::EmailAddress:
        ok = ascii && (IsAlnum(a) ||
                       std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(a) != std::string_view::npos);
        break;
    }
    if (!ok) continue;
    out.append(c);
    ++count;
  }
  return out;
}

void InputField::SetText(std::string_view text) {
  Set(Filter(text), true);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
  Set(Filter(text), false);
}

void InputField::SetCharacterLimit(int limit) {
  limit_ = limit < 0 ? 0 : limit;
  Set(Filter(text_), true);
}

void InputField::SetContentType(ContentType type) {
  type_ = type;
  Set(Filter(text_), true);
}

// Compares before the move overwrites text_. The visuals are refreshed even for equal text,
// because a switch to or from Password changes the label alone. Listeners run last and find the
// new state in place.
void InputField::Set(std::string text, bool notify) {
  const bool changed = text != text_;
  text_ = std::move(text);
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(Reporter(), text_);
}

void InputField::Append(std::string_view utf8) {
  if (!focused_ || !IsInteractable()) return;
  // The joined text is filtered, not just the addition, so the limit, sign and dot rules see what
  // is already there. A character split over two calls is lost, as each part is malformed by
  // itself.
  Set(Filter(text_ + std::string(utf8)), true);
}

void InputField::Backspace() {
  if (!focused_ || !IsInteractable() || text_.empty()) return;
  std::string t = text_;
  // Remove the whole last character (its continuation bytes first).
  while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
  // The lead byte or a plain ASCII byte. For E4 B8 AD the loop has removed AD and B8, and this
  // removes E4.
  if (!t.empty()) t.pop_back();
  Set(std::move(t), true);
}

void InputField::UpdateVisuals() {
  if (Text* label = textComponent.get()) {
    if (type_ == ContentType::Password) {
      std::string_view rest = text_;
      std::string stars;
      while (!rest.empty()) {
        if (NextChar(rest)) stars += '*';
      }
      label->SetText(stars);
    } else {
      label->SetText(text_);
    }
  }
  if (GameObject* p = placeholder.get()) p->SetActive(text_.empty());
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  auto& focus = engine().Service<InputFocus>();
  if (InputField* other = focus.field.get(); other != nullptr && other != this) {
    // The old field ends its editing, onEndEdit included, before this one is recorded as focused.
    other->DeactivateInputField();
  }
  focus.field = this;
  focused_ = true;
  focus_frame_ = engine().frameCount();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a repeated call, even from a listener, stops at the check above
  // and onEndEdit fires once per editing.
  focused_ = false;
  auto& focus = engine().Service<InputFocus>();
  if (focus.field.get() == this) focus.field.reset();
  onEndEdit.Invoke(Reporter(), text_);
}

void InputField::OnPointerDown(PointerEvent&) {
  ActivateInputField();
}

void InputField::Update() {
  // A press elsewhere ends the editing (not the press that focused this field).
  if (!focused_ || focus_frame_ == engine().frameCount()) return;
  if (!engine().input().GetMouseButtonDown()) return;
  const GameObject* pressed = engine().input().pressedObject();
  // A press that hits no object also counts as elsewhere.
  if (pressed == nullptr || !pressed->IsChildOf(&gameObject())) DeactivateInputField();
}

InputField* FocusedInputField(Engine& engine) {
  auto* focus = engine.FindService<InputFocus>();
  if (focus == nullptr) return nullptr;
  InputField* f = focus->field.get();
  // An object marked destroyed but not yet freed is still reachable through the weak reference,
  // hence the extra test.
  return f != nullptr && f->isFocused() && !f->destroyed() ? f : nullptr;
}

bool TypeText(Engine& engine, std::string_view utf8) {
  InputField* f = FocusedInputField(engine);
  if (f == nullptr) return false;
  f->Append(utf8);
  // True means a field had the focus, even if Append accepted none of the text.
  return true;
}

bool PressKey(Engine& engine, EditKey key) {
  InputField* f = FocusedInputField(engine);
  if (f == nullptr) return false;
  switch (key) {
    case EditKey::Backspace:
      f->Backspace();
      break;
    // Both keys keep the text as typed; Escape does not restore an earlier one.
    case EditKey::Enter:
    case EditKey::Escape:
      f->DeactivateInputField();
      break;
  }
  return true;
}

}  // namespace engine
