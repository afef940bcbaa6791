// Reading and writing records by member name.
//
// A record lists its members once, in their JSON order, through a static `Members()` that
// returns a tuple of `Field(name, &Record::member)`. From that list:
// - Read: a member is found by its name, or failing that by a name that differs only in letter
//   case; members the record does not have are ignored; a missing member or a JSON null leaves
//   the field at its value (an optional text becomes absent on null); an integer may arrive
//   as a JSON number or as a string of decimal digits; a text also accepts a JSON number. A
//   member of the wrong kind leaves its field unchanged and is reported, never thrown.
// - Write: a JSON object with the members in the listed order (an absent optional text is
//   written as null).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace protocol::json_fields {

template <typename T, typename M>
struct FieldRef {
  std::string_view name;
  M T::*member;
};

template <typename T, typename M>
constexpr FieldRef<T, M> Field(std::string_view name, M T::*member) {
  return {name, member};
}

template <typename T>
concept Record = requires {
  T::Members();
};

namespace detail {

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

template <typename J>
bool ToInteger(const J& v, std::int64_t& out) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      const auto u = v.template get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      out = static_cast<std::int64_t>(u);
    } else {
      out = v.template get<std::int64_t>();
    }
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.template get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < -9.2e18 || d > 9.2e18) return false;
    out = static_cast<std::int64_t>(d);
    return true;
  }
  if (v.is_string()) {
    const auto& s = v.template get_ref<const typename J::string_t&>();
    std::string_view t = s;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc{} || end != t.data() + t.size()) return false;
    out = value;
    return true;
  }
  return false;
}

}  // namespace detail

// The deepest nesting of arrays and objects accepted in a JSON text that comes from outside,
// by the game and by the server alike. The parser itself copes with any depth, but copying,
// comparing or writing a value recurses once per level, so a text of a few hundred kilobytes
// of brackets would exhaust the stack. No record of the protocol comes close to this.
inline constexpr int kMaxNesting = 32;

// The deepest nesting of arrays and objects in the JSON text `text`; brackets inside strings
// do not count and the text need not be valid JSON. The scan stops as soon as the depth
// exceeds `stopAbove` (returning that depth).
inline int JsonDepth(std::string_view text, int stopAbove = std::numeric_limits<int>::max()) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > stopAbove) return deepest;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// True when no array or object in the JSON text `text` lies more than `maxDepth` levels deep.
inline bool NestingWithin(std::string_view text, int maxDepth = kMaxNesting) {
  return JsonDepth(text, maxDepth) <= maxDepth;
}

// The member `name` of `object`: the exact name first, then any letter case. Null when
// `object` is not an object or has no such member.
template <typename J>
const J* FindMember(const J& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  if (auto it = object.find(name); it != object.end()) return &*it;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (detail::EqualsIgnoringCase(it.key(), name)) return &*it;
  }
  return nullptr;
}

// Conversions of one value; each stores into `out` only on success.
template <typename J>
bool ToInt(const J& v, int& out) {
  std::int64_t wide = 0;
  if (!detail::ToInteger(v, wide)) return false;
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
    return false;
  }
  out = static_cast<int>(wide);
  return true;
}

template <typename J>
bool ToInt64(const J& v, std::int64_t& out) {
  return detail::ToInteger(v, out);
}

template <typename J>
bool ToBool(const J& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.template get<bool>();
  return true;
}

template <typename J>
bool ToText(const J& v, std::string& out) {
  if (v.is_string()) {
    out = v.template get<std::string>();
    return true;
  }
  if (v.is_number()) {
    out = v.dump();
    return true;
  }
  return false;
}

// Collects the description of every member that could not be read.
class ReadLog {
 public:
  void Add(std::string_view path, std::string_view problem) {
    if (!text_.empty()) text_ += "; ";
    text_ += path;
    text_ += ": ";
    text_ += problem;
  }
  bool ok() const { return text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

template <typename J, Record T>
void ReadInto(const J& object, T& out, ReadLog& log, const std::string& path);

// Reads one member value into `out` (present and not null).
template <typename J, typename M>
void ReadValue(const J& v, M& out, ReadLog& log, const std::string& path) {
  if constexpr (std::is_same_v<M, int>) {
    if (!ToInt(v, out)) log.Add(path, "expected an integer");
  } else if constexpr (std::is_same_v<M, std::int64_t>) {
    if (!ToInt64(v, out)) log.Add(path, "expected an integer");
  } else if constexpr (std::is_same_v<M, bool>) {
    if (!ToBool(v, out)) log.Add(path, "expected true or false");
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (!ToText(v, out)) log.Add(path, "expected a text");
  } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
    std::string text;
    if (ToText(v, text)) {
      out = std::move(text);
    } else {
      log.Add(path, "expected a text");
    }
  } else if constexpr (std::is_same_v<M, nlohmann::ordered_json>) {
    out = v;
  } else if constexpr (Record<M>) {
    if (v.is_object()) {
      ReadInto(v, out, log, path);
    } else {
      log.Add(path, "expected an object");
    }
  } else {
    static_assert(Record<typename M::value_type>, "unsupported member type");
    if (!v.is_array()) {
      log.Add(path, "expected an array");
      return;
    }
    M list;
    std::size_t index = 0;
    for (const auto& entry : v) {
      const std::string at = path + "[" + std::to_string(index++) + "]";
      if (!entry.is_object()) {
        log.Add(at, "expected an object; entry skipped");
        continue;
      }
      typename M::value_type item{};
      ReadInto(entry, item, log, at);
      list.push_back(std::move(item));
    }
    out = std::move(list);
  }
}

template <typename J, Record T>
void ReadInto(const J& object, T& out, ReadLog& log, const std::string& path) {
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              const J* v = FindMember(object, field.name);
              if (!v) return;
              auto& target = out.*(field.member);
              const std::string at =
                  path.empty() ? std::string(field.name) : path + "." + std::string(field.name);
              if (v->is_null()) {
                using M = std::remove_reference_t<decltype(target)>;
                if constexpr (std::is_same_v<M, std::optional<std::string>>) {
                  target.reset();
                } else if constexpr (std::is_same_v<M, nlohmann::ordered_json>) {
                  target = nullptr;
                }
                return;
              }
              ReadValue(*v, target, log, at);
            }(),
            ...);
      },
      T::Members());
}

// Reads `object` into `out` by the rules above. False when `object` is not a JSON object
// (`out` unchanged) or when some member was of the wrong kind (the others are read);
// `error`, when given, then describes the problems.
template <Record T, typename J>
bool Read(const J& object, T& out, std::string* error = nullptr) {
  if (!object.is_object()) {
    if (error) *error = "expected a JSON object";
    return false;
  }
  ReadLog log;
  ReadInto(object, out, log, "");
  if (!log.ok() && error) *error = log.text();
  return log.ok();
}

// Reads an array of records; entries that are not objects are skipped. False when `array`
// is not an array (`out` unchanged) or some entry had problems.
template <Record T, typename J>
bool ReadList(const J& array, std::vector<T>& out, std::string* error = nullptr) {
  ReadLog log;
  if (!array.is_array()) {
    if (error) *error = "expected a JSON array";
    return false;
  }
  ReadValue(array, out, log, "");
  if (!log.ok() && error) *error = log.text();
  return log.ok();
}

template <typename M>
nlohmann::ordered_json WriteValue(const M& value) {
  if constexpr (std::is_same_v<M, std::optional<std::string>>) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  } else if constexpr (Record<M>) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    std::apply(
        [&](const auto&... field) {
          ((out[std::string(field.name)] = WriteValue(value.*(field.member))), ...);
        },
        M::Members());
    return out;
  } else if constexpr (std::is_same_v<M, int> || std::is_same_v<M, std::int64_t> ||
                       std::is_same_v<M, bool> || std::is_same_v<M, std::string> ||
                       std::is_same_v<M, nlohmann::ordered_json>) {
    return nlohmann::ordered_json(value);
  } else {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& item : value) out.push_back(WriteValue(item));
    return out;
  }
}

// The record as a JSON object, members in their listed order.
template <Record T>
nlohmann::ordered_json Write(const T& record) {
  return WriteValue(record);
}

}  // namespace protocol::json_fields
