// URL-encoded form bodies (application/x-www-form-urlencoded): the game sends its requests as
// such a form and the server parses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol {

// Ordered text fields of a form; a name may repeat.
using FormFields = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

// Letters, digits and "-._~" stay; a space becomes "+"; every other byte becomes "%XX"
// (capital hexadecimal digits).
std::string FormEscape(std::string_view text);

// The inverse of FormEscape: "+" is a space and "%XX" (either case) one byte. Absent when a
// "%" is not followed by two hexadecimal digits.
std::optional<std::string> FormUnescape(std::string_view text);

// "name=value" pairs joined by "&", in the given order.
std::string EncodeForm(const FormFields& fields);

// Reads a form body. Empty pieces (as in "a=1&&b=2") are skipped; a piece without "=" is a
// field with an empty value. Absent, with a description in `error` when given, on a malformed
// escape.
std::optional<FormFields> DecodeForm(std::string_view body, std::string* error = nullptr);

// The value of the first field called `name`, or absent.
std::optional<std::string> FindFormField(const FormFields& fields, std::string_view name);

}  // namespace protocol
