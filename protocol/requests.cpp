/*
 * Builds the encrypted "param" field of a request and, for the receiving side, reads it back.
 * Writing goes from JSON to indented text to ciphertext, placed after the plain fields. Reading
 * reverses this and stops at the first step that fails.
 */
#include "protocol/requests.h"

#include "protocol/aes_encryption.h"

namespace protocol {

LoginRequest LoginRequest::For(const LoginUserInfo& account, int languageCode,
                               const std::string& proof) {
  LoginRequest r;
  nlohmann::ordered_json inner = json_fields::Write(account);
  if (!proof.empty()) inner["tpToken"] = proof;
  // The account is stored as text, so the outer request escapes its quotes and a reader has to
  // parse twice: first "param", then this string.
  r.userInfo = inner.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  r.languageCode = languageCode;
  return r;
}

std::string RequestText(const nlohmann::ordered_json& request) {
  // Texts that are not UTF-8 are replaced rather than thrown on: the request still goes out.
  return request.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

FormFields RequestForm(std::string_view key, const nlohmann::ordered_json& request,
                       const FormFields& plainFieldsFirst) {
  FormFields form = plainFieldsFirst;
  form.emplace_back("param", AESEncryption::Encrypt(key, RequestText(request)));
  return form;
}

std::optional<nlohmann::ordered_json> ReadRequestParam(std::string_view key, const FormFields& form,
                                                       std::string* error) {
  auto fail = [&](std::string why) -> std::optional<nlohmann::ordered_json> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const std::optional<std::string> param = FindFormField(form, "param");
  if (!param) return fail("the form has no field \"param\"");
  std::string why;
  const std::optional<std::string> text = AESEncryption::TryDecrypt(key, *param, &why);
  if (!text) return fail("\"param\" does not decrypt: " + why);
  // The depth is checked on the raw text, before the parser builds anything from it.
  if (!json_fields::NestingWithin(*text)) return fail("\"param\" is nested too deeply");
  nlohmann::ordered_json doc =
      nlohmann::ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text gives a discarded value instead of a throw. Valid JSON
  // such as [] or 5 is refused too.
  if (doc.is_discarded() || !doc.is_object()) return fail("\"param\" is not a JSON object");
  return doc;
}

}  // namespace protocol
