#include "game/core/json_read.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace game::json_read {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads an integer of type T from a number or a decimal text; false when it is neither or
// does not fit.
template <typename T>
bool ToInteger(const nlohmann::json& value, T& out) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
      out = static_cast<T>(u);
      return true;
    }
    auto s = value.get<std::int64_t>();
    if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        s > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
      return false;
    }
    out = static_cast<T>(s);
    return true;
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d)) return false;
    if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
        d > static_cast<double>(std::numeric_limits<T>::max())) {
      return false;
    }
    out = static_cast<T>(d);
    return true;
  }
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    std::string_view digits = text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
      digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
      digits.remove_suffix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    T parsed{};
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    out = parsed;
    return true;
  }
  return false;
}

}  // namespace

const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto exact = object.find(std::string(name));
  if (exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualsIgnoreCase(it.key(), name)) return &*it;
  }
  return nullptr;
}

bool ReadInt(const nlohmann::json& object, std::string_view name, int& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  return ToInteger(*member, out);
}

bool ReadInt64(const nlohmann::json& object, std::string_view name, std::int64_t& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  return ToInteger(*member, out);
}

bool ReadBool(const nlohmann::json& object, std::string_view name, bool& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  if (member->is_boolean()) {
    out = member->get<bool>();
    return true;
  }
  int as_int = 0;
  if (ToInteger(*member, as_int) && (as_int == 0 || as_int == 1)) {
    out = as_int == 1;
    return true;
  }
  if (member->is_string()) {
    const auto& text = member->get_ref<const std::string&>();
    if (EqualsIgnoreCase(text, "true") || EqualsIgnoreCase(text, "false")) {
      out = EqualsIgnoreCase(text, "true");
      return true;
    }
  }
  return false;
}

bool ReadString(const nlohmann::json& object, std::string_view name, std::string& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr || member->is_null()) return true;
  if (member->is_string()) {
    out = member->get<std::string>();
    return true;
  }
  if (member->is_number_integer() || member->is_boolean()) {
    out = member->dump();
    return true;
  }
  return false;
}

bool ReadOptionalString(const nlohmann::json& object, std::string_view name,
                        std::optional<std::string>& out) {
  const auto* member = FindMember(object, name);
  if (member == nullptr) return true;
  if (member->is_null()) {
    out.reset();
    return true;
  }
  std::string text;
  if (!ReadString(object, name, text)) return false;
  out = std::move(text);
  return true;
}

}  // namespace game::json_read
