/*
 * Converts between lists of named texts and URL-encoded form bodies. EncodeForm escapes each name
 * and value before adding "=" and "&", so the same characters inside a field become "%3D" and
 * "%26" and cannot pass for separators. DecodeForm therefore works in the opposite order,
 * splitting first and unescaping after.
 */
#include "protocol/form.h"

#include <array>

#include "protocol/hex.h"

namespace protocol {
namespace {

// Bytes that stay as they are in a form body: letters, digits and "-._~".
constexpr std::array<bool, 256> kUnreserved = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                         (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                                         c == '_' || c == '~';
  }
  return table;
}();

// Takes an unsigned char because a plain char may be negative for bytes from 0x80 up and would
// index outside the table.
bool Unreserved(unsigned char c) {
  return kUnreserved[c];
}

}  // namespace

std::string FormEscape(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::size_t size = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Must agree with the branches of the second loop, which writes through a bare pointer: "a b&"
    // counts 1 + 1 + 1 + 3 = 6 and becomes "a+b%26".
    size += (Unreserved(c) || c == ' ') ? 1 : 3;
  }
  std::string out(size, '\0');
  char* dst = out.data();
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      *dst++ = ch;
    } else if (c == ' ') {
      *dst++ = '+';
    } else {
      *dst++ = '%';
      *dst++ = kDigits[c >> 4];
      *dst++ = kDigits[c & 0x0f];
    }
  }
  return out;
}

std::optional<std::string> FormUnescape(std::string_view text) {
  // Unescaping never lengthens a text, so its own size is room enough; the surplus is cut off at
  // the end.
  std::string out(text.size(), '\0');
  char* dst = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      *dst++ = ' ';
    } else if (c == '%') {
      // A digit beyond the end of the text counts as invalid, so "%4" is refused.
      const int hi = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      *dst++ = static_cast<char>((hi << 4) | lo);
      i += 2;
    } else {
      *dst++ = c;
    }
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

std::string EncodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += FormEscape(name);
    out.push_back('=');
    out += FormEscape(value);
  }
  return out;
}

std::optional<FormFields> DecodeForm(std::string_view body, std::string* error) {
  FormFields fields;
  std::size_t start = 0;
  // Ends because a last piece sets `start` to one past the size; after a trailing "&" one more,
  // empty piece is seen and skipped.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view piece = body.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
      const std::size_t eq = piece.find('=');
      const std::string_view rawName = piece.substr(0, eq);
      const std::string_view rawValue =
          eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
      auto name = FormUnescape(rawName);
      auto value = FormUnescape(rawValue);
      if (!name || !value) {
        if (error) *error = "malformed escape in the form field \"" + std::string(rawName) + "\"";
        return std::nullopt;
      }
      fields.emplace_back(std::move(*name), std::move(*value));
    }
    start = end + 1;
  }
  return fields;
}

std::optional<std::string> FindFormField(const FormFields& fields, std::string_view name) {
  for (const auto& [n, v] : fields) {
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace protocol
