// The decimal texts of the protocol: coin amounts and earnings travel as texts of decimal
// digits ("0", "123"), without sign, blank, point or exponent.
#pragma once

#include <cstddef>
#include <string_view>

namespace protocol {

// The longest decimal text accepted from outside. Far beyond any amount the economy reaches,
// small enough that arithmetic on it stays cheap.
inline constexpr std::size_t kMaxDecimalDigits = 4000;

// Digits only, at least one, at most `maxDigits`.
constexpr bool IsDecimalText(std::string_view text, std::size_t maxDigits = kMaxDecimalDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace protocol
