/*
 * Reads single members of a JSON record into typed fields, leaving the conversion of numbers and
 * flags to the protocol's field helpers. Each reader looks the member up through FindMember and
 * settles the missing and null cases before it looks at the kind. The bool result therefore means
 * "nothing unusable was found", not "a value was stored". A caller that must tell the two apart
 * has to preset the field or call FindMember itself.
 */
#include "game/core/json_read.h"

#include "protocol/json_fields.h"

namespace game::json_read {

namespace fields = protocol::json_fields;

const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name) {
  return fields::FindMember(object, name);
}

bool ReadInt(const nlohmann::json& object, std::string_view name, int& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  return fields::ToInt(*member, out);
}

bool ReadInt64(const nlohmann::json& object, std::string_view name, std::int64_t& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  return fields::ToInt64(*member, out);
}

// Besides true and false, a flag may arrive as 0 or 1 (number or digits) or as the text
// "true" or "false" in any letter case.
bool ReadBool(const nlohmann::json& object, std::string_view name, bool& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  if (fields::ToBool(*member, out)) return true;
  // The number goes into a local first, so a value such as 2 is refused without touching the
  // caller's flag.
  int as_int = 0;
  if (fields::ToInt(*member, as_int) && (as_int == 0 || as_int == 1)) {
    out = as_int == 1;
    return true;
  }
  if (member->is_string()) {
    const auto& text = member->get_ref<const std::string&>();
    if (fields::detail::EqualsIgnoringCase(text, "true") ||
        fields::detail::EqualsIgnoringCase(text, "false")) {
      out = fields::detail::EqualsIgnoringCase(text, "true");
      return true;
    }
  }
  return false;
}

// A text also accepts an integer or a flag, written as its JSON text.
bool ReadString(const nlohmann::json& object, std::string_view name, std::string& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  if (member->is_string()) {
    out = member->get<std::string>();
    return true;
  }
  // 12 becomes "12" and true becomes "true"; a number with a fraction, an array or an object is
  // refused.
  if (member->is_number_integer() || member->is_boolean()) {
    out = member->dump();
    return true;
  }
  return false;
}

bool ReadOptionalString(const nlohmann::json& object, std::string_view name,
                        std::optional<std::string>& out) {
  const auto* member = FindMember(object, name);
  // Missing and null differ here: a missing member keeps the earlier text, while null clears it.
  if (member == nullptr) return true;
  if (member->is_null()) {
    out.reset();
    return true;
  }
  // Reading into a local keeps the caller's optional as it was when the member is of an unusable
  // kind.
  std::string text;
  if (!ReadString(object, name, text)) return false;
  out = std::move(text);
  return true;
}

}  // namespace game::json_read
