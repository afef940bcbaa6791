// Lenient readers for records that arrive as JSON from the game server.
//
// A member is found by its name, or failing that by a name that differs only in letter case.
// Members a record does not have are ignored and a missing member leaves its field as it was.
// An integer may arrive as a JSON number or as a string of decimal digits; a text field also
// accepts a JSON number (written as its decimal text). A member of the wrong kind leaves the
// field as it was and makes the reader return false, so the caller can report it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game::json_read {

// The member `name` of `object` (exact name first, then any letter case); null when `object`
// is not an object or has no such member.
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name);

// Each reader: a missing member or a JSON null leaves `out` unchanged and returns true; a
// member of a usable kind is stored and returns true; anything else returns false.
bool ReadInt(const nlohmann::json& object, std::string_view name, int& out);
bool ReadInt64(const nlohmann::json& object, std::string_view name, std::int64_t& out);
bool ReadBool(const nlohmann::json& object, std::string_view name, bool& out);
bool ReadString(const nlohmann::json& object, std::string_view name, std::string& out);
// As ReadString, but a JSON null stores "absent".
bool ReadOptionalString(const nlohmann::json& object, std::string_view name,
                        std::optional<std::string>& out);

}  // namespace game::json_read
