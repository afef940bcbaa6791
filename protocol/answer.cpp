/*
 * Converts between the answer envelope and its JSON text. Reading checks the nesting, the syntax
 * and then the members, and stops at the first check that fails.
 */
#include "protocol/answer.h"

#include "protocol/json_fields.h"

namespace protocol {

std::optional<Answer> ParseAnswer(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Answer> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Checked on the raw text before parsing, because copying `data` out of the document below
  // recurses once per level.
  if (!json_fields::NestingWithin(text)) return fail("the answer is nested too deeply");
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("the answer is not JSON");
  if (!doc.is_object()) return fail("the answer is not a JSON object");
  Answer answer;
  const nlohmann::json* code = json_fields::FindMember(doc, "code");
  if (!code || !json_fields::ToInt(*code, answer.code)) {
    return fail("the answer has no integer \"code\"");
  }
  if (const nlohmann::json* msg = json_fields::FindMember(doc, "msg"); msg && msg->is_string()) {
    answer.msg = msg->get<std::string>();
  }
  if (const nlohmann::json* data = json_fields::FindMember(doc, "data")) answer.data = *data;
  return answer;
}

std::string WriteAnswer(int code, std::string_view msg, const nlohmann::ordered_json& data) {
  nlohmann::ordered_json out;
  out["code"] = code;
  out["msg"] = std::string(msg);
  out["data"] = data.is_null() ? nlohmann::ordered_json::object() : data;
  // The replace handler writes invalid UTF-8 as U+FFFD; the default handler would throw instead.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace protocol
