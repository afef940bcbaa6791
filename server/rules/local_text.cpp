/*
 * Turns text into TOML source. Both values of the inline table pass through TomlQuote, so no
 * character of a text can end its string early.
 */
#include "server/rules/local_text.h"

#include <cstdio>

namespace server::rules {

std::string TomlQuote(std::string_view text) {
  std::string out = "\"";
  // Reading bytes as unsigned keeps UTF-8 bytes of 0x80 and above from comparing below 0x20, so
  // Chinese text passes through unescaped.
  for (unsigned char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (ch < 0x20 || ch == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  return out + "\"";
}

std::string TomlLocalText(const LocalText& text) {
  return "{ zh = " + TomlQuote(text.zh) + ", en = " + TomlQuote(text.en) + " }";
}

}  // namespace server::rules
