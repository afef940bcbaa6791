// Reading the "data" of an answer in the operations of CommunicationCenter.
//
// An operation first reads every member it needs and only then stores anything, so that an
// answer lacking one of them changes nothing. A member that is absent, null or of a kind the
// operation cannot use throws UnusableAnswer; the request frame ends the handling there
// without a message (the state stays as it was) and reports the description.
//
// Records inside a member are read by the protocol's rules (names in any letter case, unknown
// members ignored, missing ones left at their initial values, integers also as numeric texts).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/weak.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "protocol/json_fields.h"

namespace game::answer_data {

// The "uid" of every request: the player's id from the player record last received (0 before
// any).
inline int PlayerUid(engine::Engine& engine) {
  const auto& info = UserData::Of(engine).UserInfo();
  return info ? info->uid : 0;
}

// The retry action of an operation: `again` called on the center, which may be gone by the
// time the player presses Retry (the message panel can outlive the scene of the center).
template <class F>
std::function<void()> Again(CommunicationCenter* center, F again) {
  return [ref = engine::WeakRef<CommunicationCenter>(center), again] {
    if (CommunicationCenter* c = ref.get()) again(*c);
  };
}

class UnusableAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The member `name` of `object` (exact name first, then any letter case); throws when
// `object` is not an object or the member is absent or null.
inline const nlohmann::json& Member(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) {
    throw UnusableAnswer("\"" + std::string(name) + "\" is read from something not an object");
  }
  const nlohmann::json* value = protocol::json_fields::FindMember(object, name);
  if (value == nullptr || value->is_null()) {
    throw UnusableAnswer("the answer lacks \"" + std::string(name) + "\"");
  }
  return *value;
}

inline int Int(const nlohmann::json& object, std::string_view name) {
  int out = 0;
  if (!protocol::json_fields::ToInt(Member(object, name), out)) {
    throw UnusableAnswer("\"" + std::string(name) + "\" is not an integer");
  }
  return out;
}

inline std::string Text(const nlohmann::json& object, std::string_view name) {
  std::string out;
  if (!protocol::json_fields::ToText(Member(object, name), out)) {
    throw UnusableAnswer("\"" + std::string(name) + "\" is not a text");
  }
  return out;
}

// An object member, for reading members of it in turn.
inline const nlohmann::json& Object(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json& value = Member(object, name);
  if (!value.is_object()) {
    throw UnusableAnswer("\"" + std::string(name) + "\" is not an object");
  }
  return value;
}

// A record read from `value` itself, which must be an object.
template <protocol::json_fields::Record T>
T RecordOf(const nlohmann::json& value, std::string_view what) {
  if (!value.is_object()) throw UnusableAnswer("\"" + std::string(what) + "\" is not an object");
  T out{};
  protocol::json_fields::Read(value, out);
  return out;
}

// A record read from the object member `name`.
template <protocol::json_fields::Record T>
T Record(const nlohmann::json& object, std::string_view name) {
  return RecordOf<T>(Member(object, name), name);
}

// A list of records read from the array member `name` (entries that are not objects are
// skipped).
template <protocol::json_fields::Record T>
std::vector<T> List(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json& value = Member(object, name);
  if (!value.is_array()) throw UnusableAnswer("\"" + std::string(name) + "\" is not a list");
  std::vector<T> out;
  protocol::json_fields::ReadList(value, out);
  return out;
}

}  // namespace game::answer_data
