/*
 * Trims a decimal text and turns it into an amount.
 */
#include "game/core/bignum_bridge.h"

#include <optional>

namespace game {

BigNum ParseBigNum(std::string_view text, bool* ok) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::optional<BigNum> parsed = BigNum::Parse(text);
  // Set on both outcomes, because a real "0" and an unreadable text return the same zero.
  if (ok != nullptr) *ok = parsed.has_value();
  return parsed.value_or(BigNum());
}

}  // namespace game
