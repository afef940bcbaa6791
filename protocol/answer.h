// The answer envelope: every answer body is one JSON object {"code", "msg", "data"}, not
// encrypted. "code" 9 is handled by the game's transport for every request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace protocol {

// The code the transport handles by itself: show the server's message, then quit.
inline constexpr int kQuitCode = 9;

struct Answer {
  int code = 0;
  std::string msg;
  // The operation's results; null when the answer had none.
  nlohmann::json data;
};

// Reads an answer text. Absent (with a description in `error`, when given) when the text is
// not a JSON object, is nested more deeply than json_fields::kMaxNesting or has no integer
// "code" (a numeric string is accepted). A missing or
// non-text "msg" reads as "", a missing "data" as null.
std::optional<Answer> ParseAnswer(std::string_view text, std::string* error = nullptr);

// The compact answer text with the members in the order "code", "msg", "data". A null `data`
// is written as an empty object.
std::string WriteAnswer(int code, std::string_view msg, const nlohmann::ordered_json& data = {});

}  // namespace protocol
